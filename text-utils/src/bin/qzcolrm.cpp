// colrm: a range of character columns removed from every line of standard
// input.
//
// Standard output: StdoutPolicy::keep_going; the first failed write (a broken
// pipe or any other) ends the program at once, with no message and status 0.
#include <cstdint>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "text-utils/lines.hpp"

namespace {

struct Args {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
};

// A column number counted from 1 as an index counted from 0; 0 stays 0.
std::uint64_t to_index(std::uint64_t column) {
  return column == 0 ? 0 : column - 1;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("colrm", "Remove columns from each line");
  p.operand(a.first, {.id = "first", .help = "First column to remove (1-based)"})
      .operand(a.last, {.id = "last", .help = "Last column to remove (1-based)"});
  p.parse(argc, argv);

  // Characters at indexes [from, to] are removed; none without FIRST.
  const bool removes = a.first.has_value();
  const std::uint64_t from = removes ? to_index(*a.first) : 0;
  const std::uint64_t to = a.last ? to_index(*a.last) : UINT64_MAX;

  std::string buffer;
  auto each = [&](std::string_view line) {
    buffer.clear();
    if (!removes) {
      buffer.append(line);
    } else {
      std::uint64_t index = 0;
      std::size_t start = 0;
      while (start < line.size()) {
        std::size_t end = start + 1;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
        if (index < from || index > to) buffer.append(line.substr(start, end - start));
        ++index;
        start = end;
      }
    }
    buffer.push_back('\n');
    fenko::out_str(buffer);
  };
  if (auto failure = fenko::text::for_each_line(0, each)) {
    if (failure->in_write) fenko::exit(0);
    fenko::fail("{}", failure->error);
  }
  fenko::exit(0);
}
