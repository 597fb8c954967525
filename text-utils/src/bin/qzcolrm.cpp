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
#include "text-utils/line_rules.hpp"
#include "text-utils/lines.hpp"

namespace {

struct Args {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("colrm", "Remove columns from each line");
  p.operand(a.first, {.id = "first", .help = "First column to remove (1-based)"})
      .operand(a.last, {.id = "last", .help = "Last column to remove (1-based)"});
  p.parse(argc, argv);

  const fenko::text_utils::ColumnCut cut = fenko::text_utils::column_cut(a.first, a.last);
  auto each = [&cut](std::string_view line, std::string& buffer) {
    fenko::text_utils::append_cut(line, cut, buffer);
  };
  if (auto failure = fenko::text_utils::for_each_line(0, each)) {
    if (failure->in_write) fenko::exit(0);
    fenko::fail("{}", failure->error);
  }
  fenko::exit(0);
}
