// col: text that moves a cursor about, written as it stands on the page.
//
// Standard output: StdoutPolicy::keep_going; the first failed write (a broken
// pipe or any other) ends the output at once, with no message and status 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// All of standard input; the whole text is laid out before anything is
// written. A regular file is read into room of its size, so the text is not
// copied as it grows.
fenko::Result<std::string> read_all_input() {
  constexpr std::size_t kChunk = 65536;
  std::string text;
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    const auto left = static_cast<std::uint64_t>(st.st_size - (at > 0 ? at : 0));
    if (at >= 0 && st.st_size > at && left < text.max_size() - kChunk)
      text.reserve(static_cast<std::size_t>(left) + kChunk);
  }
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + kChunk);
    const std::size_t n = FENKO_TRY(fenko::read_full(STDIN_FILENO, text.data() + had, kChunk));
    text.resize(had + n);
    if (n < kChunk) return text;
  }
}

// Output is gathered into writes of about this size.
constexpr std::size_t kWriteSize = 256 * 1024;

// Writes `text`; false when the write failed.
bool write_out(std::string_view text) {
  fenko::out_str(text);
  return fenko::take_stdout_error().code == 0;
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

  const std::string text = fenko::or_fail(read_all_input());
  if (!fenko::is_utf8(text)) fenko::fail("{}", fenko::kInvalidUtf8);
  const fenko::text_utils::MotionGrid grid(
      text, {.no_backspaces = a.no_backspaces, .forward_only = a.forward_only});
  std::string out, scratch;
  out.reserve(kWriteSize + 4096);
  bool writing = true;
  for (std::size_t i = 0; writing && i < grid.lines(); ++i) {
    const std::string_view line = grid.line_text(i, scratch);
    if (line.size() >= kWriteSize) {
      // A long line goes out from where it is held, not through a copy.
      writing = write_out(out) && write_out(line);
      out.clear();
    } else {
      out.append(line);
    }
    out.push_back('\n');
    if (writing && out.size() >= kWriteSize) {
      writing = write_out(out);
      out.clear();
    }
  }
  if (writing) write_out(out);
  fenko::exit(0);
}
