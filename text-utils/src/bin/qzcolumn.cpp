// column: lines cut into cells and aligned as a table, or words laid out in
// rows of equal slots.
//
// Standard output: StdoutPolicy::keep_going; failed writes are never looked
// at: the whole layout is still written (or attempted) and the status stays 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "text-utils/columns.hpp"

namespace {

struct Args {
  bool table = false;
  std::optional<std::string> separator;
  std::optional<std::string> output_separator;
  bool fillrows = false;
  std::optional<std::uint64_t> columns;
  std::vector<std::string> files;
};

// Every line of fd appended to `lines`.
fenko::Result<void> read_lines(int fd, std::vector<std::string>& lines) {
  fenko::LineReader reader(fd);
  for (;;) {
    std::optional<std::string> line = FENKO_TRY(reader.next());
    if (!line) return {};
    lines.push_back(std::move(*line));
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("column", "Columnate lists");
  p.flag(a.table,
         {.id = "table", .short_name = 't', .long_name = fenko::cli::kNone, .help = "Create a table"})
      .value(a.separator, {.id = "separator",
                           .short_name = 's',
                           .long_name = fenko::cli::kNone,
                           .help = "Column separator (default whitespace)"})
      .value(a.output_separator, {.id = "output_separator",
                                  .short_name = 'o',
                                  .long_name = fenko::cli::kNone,
                                  .help = "Output separator (default two spaces)"})
      .flag(a.fillrows, {.id = "fillrows",
                         .short_name = 'x',
                         .long_name = fenko::cli::kNone,
                         .help = "Fill columns before rows"})
      .value(a.columns,
             {.id = "columns", .short_name = 'c', .long_name = fenko::cli::kNone, .help = "Column width"})
      .operands(a.files, {.id = "files", .help = "Input files"});
  p.parse(argc, argv);

  // Every file is read before anything is written; the first failure ends
  // the program, and its message names no file.
  std::vector<std::string> lines;
  if (a.files.empty()) fenko::or_fail(read_lines(STDIN_FILENO, lines));
  for (const std::string& file : a.files) {
    const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(file, O_RDONLY));
    fenko::or_fail(read_lines(fd.get(), lines));
  }

  if (a.table)
    fenko::out_str(fenko::text_utils::table_layout(lines, a.separator.value_or("\t"),
                                                   a.output_separator.value_or("  ")));
  else
    fenko::out_str(fenko::text_utils::list_layout(lines, a.columns.value_or(80)));
  fenko::exit(0);
}
