// more: copies files, or standard input, to standard output a screenful at a
// time, waiting after each page for a key read from /dev/tty. When standard
// output is not a terminal the text is copied without pausing.
//
// Standard output: StdoutPolicy::keep_going, the failed write taken after each
// write. A broken pipe ends the program at once with status 0 and no message;
// any other failed write gives up the current file ("more: {file}: {error}"),
// or ends the program with status 1 when paging standard input. A file header
// that cannot be written is reported the same way and its file is not opened.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/term.hpp"
#include "fenko/text.hpp"
#include "text-utils/pager.hpp"

namespace {

struct Args {
  bool squeeze = false;
  std::optional<std::uint64_t> lines;
  std::optional<std::uint64_t> from;
  std::vector<std::string> files;
};

constexpr std::string_view kPrompt = "--More--";
constexpr std::string_view kErase = "\r        \r";
constexpr std::string_view kRule = ":::::::::::::::\n";

// How paging one input ended.
struct PageEnd {
  enum class Kind { end, quit, read_failed, write_failed };
  Kind kind = Kind::end;
  fenko::Error error;
};

// The failed write to standard output since the last call, if any; a broken
// pipe ends the program here.
std::optional<fenko::Error> write_failure() {
  fenko::Error failed = fenko::take_stdout_error();
  if (failed.code == 0 && failed.message.empty()) return std::nullopt;
  if (failed.code == EPIPE) fenko::exit(0);
  return failed;
}

// Lines per page: "-n" as given, else the terminal's rows minus one.
std::uint64_t page_size(const Args& a) {
  if (a.lines) return *a.lines;
  const std::uint16_t rows = fenko::term::terminal_rows();
  return rows == 0 ? 0 : rows - 1u;
}

// The key typed at the prompt: one byte read from /dev/tty, opened for this
// read only; 0 when nothing could be read. No value when /dev/tty cannot be
// opened.
std::optional<char> read_key() {
  auto tty = fenko::open_file("/dev/tty", O_RDONLY);
  if (!tty) return std::nullopt;
  char key = 0;
  auto got = fenko::read_full(tty->get(), &key, 1);
  if (!got || *got == 0) key = 0;
  return key;
}

PageEnd page(int fd, const Args& a) {
  fenko::text_utils::Pager pager({.squeeze = a.squeeze,
                                  .size = page_size(a),
                                  .first = a.from.value_or(1),
                                  .prompts = ::isatty(STDOUT_FILENO) != 0});
  fenko::LineReader reader(fd);
  std::string text;
  for (;;) {
    auto line = reader.next();
    if (!line) return {PageEnd::Kind::read_failed, std::move(line).error()};
    if (!*line) return {};
    const fenko::text_utils::Pager::Step step = pager.line(**line);
    if (step == fenko::text_utils::Pager::Step::skip) continue;
    if (step == fenko::text_utils::Pager::Step::prompt_first) {
      fenko::err_str(kPrompt);
      if (!pager.answer(read_key())) return {PageEnd::Kind::quit, {}};
      fenko::err_str(kErase);
    }
    text.assign(**line);
    text.push_back('\n');
    fenko::out_str(text);
    if (auto failed = write_failure()) return {PageEnd::Kind::write_failed, std::move(*failed)};
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser("more", "File perusal filter for CRT viewing")
      .flag(a.squeeze, {.id = "squeeze",
                        .short_name = 's',
                        .long_name = fenko::cli::kNone,
                        .help = "Squeeze multiple blank lines"})
      .value(a.lines, {.id = "lines", .short_name = 'n', .help = "Display N lines per screenful"})
      .value(a.from, {.id = "from", .short_name = '+', .help = "Start at line number"})
      .operands(a.files, {.id = "files", .help = "Input files"})
      .parse(argc, argv);

  if (a.files.empty()) {
    const PageEnd end = page(STDIN_FILENO, a);
    if (end.kind == PageEnd::Kind::read_failed || end.kind == PageEnd::Kind::write_failed)
      fenko::fail("{}", end.error);
    fenko::exit(0);
  }

  const bool headers = a.files.size() >= 2;
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    const std::string& file = a.files[i];
    if (headers) {
      fenko::out("{}{}{}\n{}", i > 0 ? "\n" : "", kRule, file, kRule);
      if (auto failed = write_failure()) {
        fenko::warn("{}: {}", file, *failed);
        continue;
      }
    }
    auto fd = fenko::open_file(file, O_RDONLY);
    if (!fd) {
      fenko::warn("{}: {}", file, fd.error());
      continue;
    }
    const PageEnd end = page(fd->get(), a);
    if (end.kind == PageEnd::Kind::read_failed || end.kind == PageEnd::Kind::write_failed)
      fenko::warn("{}: {}", file, end.error);
  }
  fenko::exit(0);
}
