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
#include "text-utils/lines.hpp"

namespace {

struct Args {
  std::vector<std::string> files;
};

// The line with its characters (UTF-8 sequences) in reverse order, then
// "\n"; every sequence keeps its own bytes in order. Each character is copied
// from the front of the line to its mirrored place.
void append_reversed(std::string_view line, std::string& out) {
  const std::size_t base = out.size();
  out.resize(base + line.size() + 1);
  char* place = out.data() + base + line.size();
  *place = '\n';
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      *--place = line[i++];
      continue;
    }
    std::size_t length = 1;
    while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
      ++length;
    place -= length;
    for (std::size_t k = 0; k < length; ++k) place[k] = line[i + k];
    i += length;
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("rev", "Reverse lines characterwise");
  p.operands(a.files, {.id = "files", .help = "Files to process"});
  p.parse(argc, argv);

  const auto each = append_reversed;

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
