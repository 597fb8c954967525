// rev: the characters of every line in reverse order.
//
// Standard output: StdoutPolicy::keep_going; the lines of one input block go
// out in one write, and a failed write is taken after it. A broken pipe is
// never reported: on standard input it ends the program with status 0, with
// files it gives up the current file. Any other failed write is reported like
// a read error.
#include <errno.h>
#include <fcntl.h>

#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "text-utils/line_rules.hpp"
#include "text-utils/lines.hpp"

namespace {

struct Args {
  std::vector<std::string> files;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("rev", "Reverse lines characterwise");
  p.operands(a.files, {.id = "files", .help = "Files to process"});
  p.parse(argc, argv);

  const auto each = fenko::text_utils::append_reversed;

  if (a.files.empty()) {
    if (auto failure = fenko::text_utils::for_each_line(0, each)) {
      if (failure->error.code == EPIPE) fenko::exit(0);
      fenko::fail("{}", failure->error);
    }
    fenko::exit(0);
  }

  bool failed = false;
  for (const std::string& file : a.files) {
    auto fd = fenko::open_file(file, O_RDONLY);
    if (!fd) {
      fenko::warn("{}: {}", file, fd.error());
      failed = true;
      continue;
    }
    if (auto failure = fenko::text_utils::for_each_line(fd->get(), each)) {
      if (failure->error.code == EPIPE) continue;
      fenko::warn("{}: {}", file, failure->error);
      failed = true;
    }
  }
  fenko::exit(failed ? 1 : 0);
}
