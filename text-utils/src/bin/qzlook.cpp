// look: the lines of a word list that begin with a given string.
//
// Standard output: StdoutPolicy::keep_going; failed writes are never looked
// at, so the scan runs to the end of the file and the status stays 0.
#include <fcntl.h>

#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "text-utils/line_rules.hpp"

namespace {

// Used only when no file operand is given: value_or below replaces a missing value, not an empty
// one.
constexpr std::string_view kWords = "/usr/share/dict/words";

struct Args {
  bool alternative = false;
  bool dictionary = false;
  bool ignore_case = false;
  std::optional<char32_t> termchar;
  // Declared required to the parser, unlike the file that follows it, which is why only the file
  // is optional.
  std::string string;
  std::optional<std::string> file;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("look", "Display lines beginning with a given string");
  p.flag(a.alternative, {.id = "alternative",
                         .short_name = 'a',
                         .long_name = fenko::cli::kNone,
                         .help = "Use alternate dictionary"})
      .flag(a.dictionary, {.id = "dictionary",
                           .short_name = 'd',
                           .long_name = fenko::cli::kNone,
                           .help = "Use only alphanumeric characters for comparison"})
      .flag(a.ignore_case,
            {.id = "ignore_case", .short_name = 'f', .long_name = fenko::cli::kNone, .help = "Ignore case"})
      .value(a.termchar, {.id = "termchar",
                          .short_name = 't',
                          .long_name = fenko::cli::kNone,
                          .help = "Terminate character"})
      .operand(a.string, {.id = "string", .help = "String to look for", .required = true})
      .operand(a.file, {.id = "file", .help = "File to search (default /usr/share/dict/words)"});
  // The fields of Args get their values here, through the references bound above, so nothing may
  // read them earlier.
  p.parse(argc, argv);

  const std::string path = a.file.value_or(std::string(kWords));
  // Opened before any output, so a path that cannot be opened ends the program with nothing
  // written. fd owns the descriptor and has to outlive the scan, which only borrows its number
  // through get().
  const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(path, O_RDONLY), "{}", path);

  // The callback adds no line end, so what goes out is just the text it is handed.
  fenko::or_fail(fenko::text_utils::for_each_match(fd.get(), a.string, a.ignore_case,
                                                   [](const std::string& line) { fenko::out_str(line); }),
                 "{}", path);
  // Nothing here counts the matches, so a scan that finds none and returns no error also ends with
  // status 0.
  fenko::exit(0);
}
