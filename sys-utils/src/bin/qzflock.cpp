// flock: takes an advisory lock on a file and, while it holds it, runs a
// command as a child; the lock goes when the program ends.
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"

namespace {

struct Args {
  bool shared = false;
  bool exclusive = false;  // the default; "-s" wins
  bool nonblock = false;
  bool unlock = false;
  std::optional<std::uint64_t> timeout;  // accepted, no effect
  std::string file;
  std::vector<std::string> command;
};

// 8 with "-u"; else 2, plus 4 with "-n", minus 1 with "-s".
int lock_operation(const Args& a) {
  if (a.unlock) return LOCK_UN;
  return LOCK_EX + (a.nonblock ? LOCK_NB : 0) - (a.shared ? LOCK_EX - LOCK_SH : 0);
}

fenko::Result<void> lock(int fd, int operation) {
  while (::flock(fd, operation) < 0)
    if (errno != EINTR) return fenko::os_error();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("flock", "Manage locks from shell scripts")
      .flag(a.shared, {.id = "shared", .short_name = 's', .help = "Shared lock"})
      .flag(a.exclusive, {.id = "exclusive", .short_name = 'x', .help = "Exclusive lock (default)"})
      .flag(a.nonblock, {.id = "nonblock", .short_name = 'n', .help = "Non-blocking"})
      .flag(a.unlock, {.id = "unlock", .short_name = 'u', .help = "Unlock"})
      .value(a.timeout, {.id = "timeout", .short_name = 'w', .help = "Timeout in seconds"})
      .operand(a.file, {.id = "file", .help = "Lock file", .required = true})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  // Write-only, created 0666 before the umask, never truncated; close-on-exec,
  // so the command holds no descriptor of it.
  const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(a.file, O_WRONLY | O_CREAT, 0666), "{}", a.file);
  fenko::or_fail(lock(fd.get(), lock_operation(a)));
  if (a.command.empty()) fenko::exit(0);

  const auto status = fenko::or_fail(fenko::run_and_wait(a.command), "{}", a.command[0]);
  fenko::exit_with_command_status(status.exited() ? status.exit_code() : 1);
}
