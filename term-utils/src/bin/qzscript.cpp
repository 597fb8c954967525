// script: runs /bin/sh on a new pseudo-terminal and copies everything the
// shell writes there to standard output and to the typescript, and on request
// the time and length of each piece to a timing file. Without a
// pseudo-terminal the shell runs through a pipe instead.
//
// Standard output: StdoutPolicy::keep_going. A failed write, a broken pipe
// included, never ends the recording and is never reported; every later piece
// is still written. The same holds for the typescript and the timing file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/time.hpp"
#include "term-utils/timing.hpp"

namespace {

struct Args {
  bool append = false;
  bool flush = false;  // accepted; every piece is written at once anyway
  bool quiet = false;
  std::optional<std::string> timing;
  std::optional<std::string> command;
  std::optional<std::string> file;
};

constexpr std::size_t kChunk = 4096;

// Where the session goes besides standard output; the timing file may be
// missing (-1).
struct Recording {
  int typescript = -1;
  int timing = -1;
  std::uint64_t start = 0;  // monotonic nanoseconds

  double elapsed() const {
    const std::uint64_t ns = fenko::monotonic_nanoseconds() - start;
    return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
  }
  void write_chunk(std::string_view chunk) const {
    fenko::out_str(chunk);
    (void)fenko::write_all(typescript, chunk);
  }
  void write_timing(double seconds, std::size_t bytes) const {
    if (timing >= 0)
      (void)fenko::write_all(timing, fenko::term_utils::timing::format_timing_line(seconds, bytes));
  }
};

std::string now_text() {
  return fenko::format_local_time(fenko::wall_clock_now().seconds, "%Y-%m-%d %H:%M:%S").value_or("");
}

// A new pseudo-terminal: its master and the slave's path name.
struct Terminal {
  fenko::UniqueFd master;
  std::string slave;
};

std::optional<Terminal> open_terminal() {
  fenko::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
  if (!master) return std::nullopt;
  if (::grantpt(master.get()) < 0 || ::unlockpt(master.get()) < 0) return std::nullopt;
  const char* slave = ::ptsname(master.get());
  if (slave == nullptr) return std::nullopt;
  return Terminal{std::move(master), slave};
}

// One read of at most kChunk bytes: its length, 0 at the end or on any error.
std::size_t read_chunk(int fd, char* buffer) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, kChunk);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

// The child on the pseudo-terminal: a new session whose controlling terminal
// is the slave, then the shell. Ends with status 1 when any step fails.
[[noreturn]] void start_shell_on(Terminal& terminal, const std::vector<std::string>& shell) {
  ::close(terminal.master.release());
  fenko::new_session();
  const int slave = ::open(terminal.slave.c_str(), O_RDWR);
  if (slave < 0) ::_exit(1);
  for (int fd = 0; fd <= 2; ++fd)
    if (::dup2(slave, fd) < 0) ::_exit(1);
  if (slave > 2) ::close(slave);
  (void)fenko::exec_command(shell);
  ::_exit(1);
}

[[noreturn]] void record_terminal(Terminal terminal, const std::vector<std::string>& shell, Recording rec,
                                  const Args& a) {
  // Nothing buffered may be copied into the child.
  fenko::flush_stdout();
  rec.start = fenko::monotonic_nanoseconds();
  const pid_t pid = ::fork();
  if (pid < 0) fenko::fail("fork failed");
  if (pid == 0) start_shell_on(terminal, shell);

  char buffer[kChunk];
  while (const std::size_t n = read_chunk(terminal.master.get(), buffer)) {
    const double seconds = rec.elapsed();
    rec.write_chunk({buffer, n});
    rec.write_timing(seconds, n);
  }
  // With SIGCHLD ignored the shell's status is gone: no status to pass on.
  const auto status = fenko::wait_child(pid);
  (void)fenko::write_all(rec.typescript, "\nScript done on " + now_text() + "\n");
  if (!a.quiet) fenko::err_str("Script done.\n");
  if (!status) fenko::exit(1);
  fenko::exit(status->exited() ? status->exit_code() : 1);
}

[[noreturn]] void record_pipe(Recording rec, const Args& a) {
  rec.start = fenko::monotonic_nanoseconds();
  const std::vector<std::string> shell = {"/bin/sh", "-c", a.command.value_or("/bin/sh")};
  const auto child = fenko::or_fail(fenko::start_with_output_pipe(shell));

  char buffer[kChunk];
  while (const std::size_t n = read_chunk(child.pipe.get(), buffer)) {
    rec.write_chunk({buffer, n});
    rec.write_timing(rec.elapsed(), n);
  }
  const auto status = fenko::wait_child(child.pid);
  if (!status) fenko::exit(1);
  fenko::exit(status->exited() ? status->exit_code() : 0);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args a;
  fenko::cli::Parser("script", "Make typescript of terminal session")
      .flag(a.append, {.id = "append", .short_name = 'a', .help = "Append to output file"})
      .flag(a.flush, {.id = "flush", .short_name = 'f', .help = "Flush after each write"})
      .flag(a.quiet, {.id = "quiet", .short_name = 'q', .help = "Quiet mode"})
      .value(a.timing, {.id = "timing",
                        .short_name = 'T',
                        .long_name = "log-timing",
                        .help = "Log timing information to file"})
      .value(a.command, {.id = "command", .short_name = 'c', .help = "Command to run instead of shell"})
      .operand(a.file, {.id = "file", .help = "Output typescript file (default: typescript)"})
      .parse(argc, argv);

  const std::string file = a.file.value_or("typescript");
  const fenko::UniqueFd typescript = fenko::or_fail(
      fenko::open_file(file, O_WRONLY | O_CREAT | (a.append ? O_APPEND : O_TRUNC)), "{}", file);
  // A timing file that cannot be opened is left out without a word.
  std::optional<fenko::UniqueFd> timing;
  if (a.timing) {
    if (auto opened = fenko::open_file(*a.timing, O_WRONLY | O_CREAT | O_TRUNC)) timing = std::move(*opened);
  }
  if (!a.quiet) fenko::err("Script started, output log file is '{}'.\n", file);
  (void)fenko::write_all(typescript.get(), "Script started on " + now_text() + "\n");

  const Recording rec{.typescript = typescript.get(), .timing = timing ? timing->get() : -1};
  if (std::optional<Terminal> terminal = open_terminal()) {
    std::vector<std::string> shell = {"/bin/sh"};
    if (a.command) shell = {"/bin/sh", "-c", *a.command};
    record_terminal(std::move(*terminal), shell, rec, a);
  }
  record_pipe(rec, a);
}
