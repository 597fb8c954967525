// colrm: a range of character columns removed from every line of standard
// input.
//
// Standard output: StdoutPolicy::keep_going; the lines of one input block go
// out in one write, and the first failed write (a broken pipe or any other)
// ends the program at once, with no message and status 0.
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

// The byte offset in `line` where the character with index `target` begins,
// or the line's size when it has no such character; the search starts at byte
// `offset`, where the character with index `index` begins.
std::size_t char_offset(std::string_view line, std::size_t offset, std::uint64_t index,
                        std::uint64_t target) {
  for (; offset < line.size(); ++offset) {
    if ((static_cast<unsigned char>(line[offset]) & 0xC0) == 0x80) continue;
    if (index == target) return offset;
    ++index;
  }
  return line.size();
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

  auto each = [&](std::string_view line, std::string& buffer) {
    if (!removes || to < from) {
      buffer.append(line);
    } else {
      // The byte offsets where the characters `from` and `to` + 1 begin (the
      // line's end when it is shorter); the bytes between them go.
      const std::size_t cut = char_offset(line, 0, 0, from);
      const std::size_t rest = to == UINT64_MAX ? line.size() : char_offset(line, cut, from, to + 1);
      buffer.append(line.substr(0, cut));
      buffer.append(line.substr(rest));
    }
    buffer.push_back('\n');
  };
  if (auto failure = fenko::text_utils::for_each_line(0, each)) {
    if (failure->in_write) fenko::exit(0);
    fenko::fail("{}", failure->error);
  }
  fenko::exit(0);
}
