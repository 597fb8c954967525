// col: text that moves a cursor about, written as it stands on the page.
//
// Standard output: StdoutPolicy::keep_going; the first failed write (a broken
// pipe or any other) ends the output at once, with no message and status 0.
#include <unistd.h>

#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "text-utils/motions.hpp"

namespace {

struct Args {
  bool no_backspaces = false;
  bool forward_only = false;
  bool pass_unknown = false;
  bool no_tabs = false;
};

// All of standard input; the whole text is laid out before anything is written.
fenko::Result<std::string> read_all_input() {
  std::string text;
  constexpr std::size_t kChunk = 65536;
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + kChunk);
    const std::size_t n = FENKO_TRY(fenko::read_full(STDIN_FILENO, text.data() + had, kChunk));
    text.resize(had + n);
    if (n < kChunk) return text;
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("col", "Filter reverse line feeds from input");
  p.flag(a.no_backspaces, {.id = "no_backspaces",
                           .short_name = 'b',
                           .long_name = fenko::cli::kNone,
                           .help = "Do not output any backspaces"})
      .flag(a.forward_only, {.id = "forward_only",
                             .short_name = 'f',
                             .long_name = fenko::cli::kNone,
                             .help = "Forward only - only half-line feeds allowed"})
      .flag(a.pass_unknown, {.id = "pass_unknown",
                             .short_name = 'p',
                             .long_name = fenko::cli::kNone,
                             .help = "Process header - don't remove header area"})
      .flag(a.no_tabs, {.id = "no_tabs",
                        .short_name = 'x',
                        .long_name = fenko::cli::kNone,
                        .help = "Suppress whitespace conversion (spaces to tabs)"});
  p.parse(argc, argv);

  auto text = read_all_input();
  if (!text) fenko::fail("{}", text.error());
  if (!fenko::is_utf8(*text)) fenko::fail("{}", fenko::kInvalidUtf8);
  const auto grid =
      fenko::text::resolve_motions(*text, {.no_backspaces = a.no_backspaces, .forward_only = a.forward_only});
  text->clear();
  text->shrink_to_fit();
  for (const std::u32string& line : grid) {
    fenko::out_str(fenko::text::grid_line_text(line));
    if (fenko::take_stdout_error().code != 0) break;
  }
  fenko::exit(0);
}
