// rev: the characters of every line in reverse order.
//
// Standard output: StdoutPolicy::keep_going; every failed write is taken after
// its line. A broken pipe is never reported: on standard input it ends the
// program with status 0, with files it gives up the current file. Any other
// failed write is reported like a read error.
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

// The line with its characters (UTF-8 sequences) in reverse order; every
// sequence keeps its own bytes in order.
void write_reversed(std::string_view line, std::string& buffer) {
  buffer.clear();
  std::size_t end = line.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    buffer.append(line.substr(start, end - start));
    end = start;
  }
  buffer.push_back('\n');
  fenko::out_str(buffer);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("rev", "Reverse lines characterwise");
  p.operands(a.files, {.id = "files", .help = "Files to process"});
  p.parse(argc, argv);

  std::string buffer;
  auto each = [&buffer](std::string_view line) { write_reversed(line, buffer); };

  if (a.files.empty()) {
    if (auto failure = fenko::text::for_each_line(0, each)) {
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
    if (auto failure = fenko::text::for_each_line(fd->get(), each)) {
      if (failure->error.code == EPIPE) continue;
      fenko::warn("{}: {}", file, failure->error);
      failed = true;
    }
  }
  fenko::exit(failed ? 1 : 0);
}
