// hexdump: input bytes in hexadecimal, as 16-bit words or as the canonical
// table of bytes and characters.
//
// Standard output: StdoutPolicy::keep_going; the first failed write ends the
// output: a broken pipe without a message, any other failure with
// "hexdump: {err}"; the status stays 0 either way.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "text-utils/dump.hpp"

namespace {

constexpr std::size_t kBatch = 65536;

struct Args {
  bool canonical = false;
  std::optional<std::uint64_t> length;
  std::optional<std::uint64_t> skip;
  std::vector<std::string> files;
};

// Standard input, character devices, FIFOs and sockets may never end.
bool is_stream(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// The bytes the regular files among the inputs hold now, added up (at most
// UINT64_MAX); other kinds of file and names that cannot be looked at add
// nothing. Standard input counts from its current offset.
std::uint64_t regular_size(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  auto add = [&total](std::uint64_t size) { total = size > UINT64_MAX - total ? UINT64_MAX : total + size; };
  struct stat st{};
  if (files.empty()) {
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && at < st.st_size)
      add(static_cast<std::uint64_t>(st.st_size - at));
  }
  for (const std::string& file : files)
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) add(static_cast<std::uint64_t>(st.st_size));
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser p("hexdump", "Display file contents in hexadecimal");
  p.flag(a.canonical, {.id = "canonical",
                       .short_name = 'C',
                       .long_name = fenko::cli::kNone,
                       .help = "Canonical hex+ASCII display"})
      .value(a.length, {.id = "length",
                        .short_name = 'n',
                        .long_name = fenko::cli::kNone,
                        .help = "Interpret only length bytes of input"})
      .value(a.skip, {.id = "skip",
                      .short_name = 's',
                      .long_name = fenko::cli::kNone,
                      .help = "Skip offset bytes from beginning"})
      .operands(a.files, {.id = "files", .help = "Input files"});
  p.parse(argc, argv);

  fenko::text_utils::DumpCollector input(a.skip.value_or(0), a.length);
  if (!a.length) input.reserve_input(regular_size(a.files));
  if (a.files.empty()) fenko::or_fail(input.read_from(STDIN_FILENO, true));
  for (const std::string& file : a.files) {
    const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(file, O_RDONLY), "{}", file);
    fenko::or_fail(input.read_from(fd.get(), is_stream(fd.get())), "{}", file);
  }
  if (!input.anything_after_skip()) fenko::exit(0);

  // The lines go out in batches of about 64 KiB, each batch in one write;
  // the first failed write ends the output.
  const std::string& dump = input.kept();
  std::string batch;
  auto write_batch = [&batch] {
    fenko::out_str(batch);
    batch.clear();
    if (fenko::Error failed = fenko::take_stdout_error(); failed.code != 0) {
      if (failed.code != EPIPE) fenko::warn("{}", failed);
      fenko::exit(0);
    }
  };
  for (std::size_t at = 0; at < dump.size(); at += 16) {
    fenko::text_utils::append_dump_line(batch, std::string_view(dump).substr(at, 16), at, a.canonical);
    if (batch.size() >= kBatch) write_batch();
  }
  batch += fenko::text_utils::dump_end_line(dump.size(), a.canonical);
  write_batch();
  fenko::exit(0);
}
