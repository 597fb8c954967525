// ionice: shows or sets the I/O scheduling class and priority of a process,
// or sets its own and then replaces itself with a command, which keeps them.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "schedutils/ioprio.hpp"

namespace {

struct Args {
  std::optional<std::int32_t> io_class;
  std::optional<std::int32_t> classdata;
  std::optional<std::int32_t> pid;
  std::vector<std::string> command;
};

// "which" for a single process; the C library has no wrapper for the calls.
constexpr int kWhoProcess = 1;

fenko::Result<std::uint32_t> ioprio_get(pid_t target) {
  const long value = ::syscall(SYS_ioprio_get, kWhoProcess, target);
  if (value < 0) return fenko::os_error();
  return static_cast<std::uint32_t>(value);
}

fenko::Result<void> ioprio_set(pid_t target, std::uint32_t value) {
  if (::syscall(SYS_ioprio_set, kWhoProcess, target, static_cast<int>(value)) < 0) return fenko::os_error();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("ionice", "Set or get process I/O scheduling class and priority")
      .value(a.io_class, {.id = "class",
                          .short_name = 'c',
                          .help = "Scheduling class (0:none, 1:realtime, 2:best-effort, 3:idle)"})
      .value(a.classdata, {.id = "classdata", .short_name = 'n', .help = "Priority (0-7)"})
      .value(a.pid, {.id = "pid", .short_name = 'p', .help = "PID"})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  const pid_t target = a.pid.value_or(0);
  if (!a.io_class && !a.classdata && a.command.empty()) {
    const std::uint32_t value = fenko::or_fail(ioprio_get(target), "ioprio_get");
    fenko::out("{}: prio {}\n", fenko::schedutils::ioprio_class_name(fenko::schedutils::ioprio_class(value)),
               fenko::schedutils::ioprio_data(value));
    fenko::exit(0);
  }

  const std::uint32_t value = fenko::schedutils::ioprio_value(a.io_class, a.classdata);
  if (a.command.empty()) {
    fenko::or_fail(ioprio_set(target, value), "ioprio_set");
    fenko::exit(0);
  }
  // With a command, the program's own priority is set, whatever "-p" names.
  fenko::or_fail(ioprio_set(0, value), "ioprio_set");
  const fenko::Error error = fenko::exec_command(a.command);
  fenko::fail("{}: {}", a.command[0], error);
}
