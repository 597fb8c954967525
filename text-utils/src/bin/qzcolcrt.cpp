// colcrt: overstruck text made fit for a screen, underlines as marker lines.
//
// Standard output: StdoutPolicy::keep_going; the lines of one input block go
// out in one write, and a failed write is taken after it and reported like a
// read error, a broken pipe too: with files, the file being read is named and
// the next file is handled; on standard input the program ends with status 1.
#include <fcntl.h>

#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "text-utils/lines.hpp"
#include "text-utils/overstrike.hpp"

namespace {

struct Args {
  bool no_underline = false;
  std::vector<std::string> files;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("colcrt", "Filter nroff output for CRT previewing");
  p.flag(a.no_underline, {.id = "no_underline", .help = "Suppress underlining"})
      .operands(a.files, {.id = "files", .help = "Input files"});
  p.parse(argc, argv);

  auto each = [&](std::string_view line, std::string& out) {
    fenko::text_utils::append_overstruck(line, !a.no_underline, out);
  };

  if (a.files.empty()) {
    if (auto failure = fenko::text_utils::for_each_line(0, each)) fenko::fail("{}", failure->error);
    fenko::exit(0);
  }
  for (const std::string& file : a.files) {
    auto fd = fenko::open_file(file, O_RDONLY);
    if (!fd) {
      fenko::warn("{}: {}", file, fd.error());
      continue;
    }
    if (auto failure = fenko::text_utils::for_each_line(fd->get(), each))
      fenko::warn("{}: {}", file, failure->error);
  }
  fenko::exit(0);
}
