// uclampset: shows or sets the utilisation clamps of a process, optionally
// its own before it replaces itself with a command.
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
#include "schedutils/sched_attr.hpp"

namespace {

using fenko::schedutils::sched_attr;

struct Args {
  // Empty when not given, so that a requested 0 differs from no request.
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;
  std::optional<std::int32_t> pid;
  bool reset = false;
  std::vector<std::string> command;
};

// The C library has no wrapper for these two calls.
fenko::Result<sched_attr> get_attr(pid_t target) {
  // Zeroed so that a field the kernel doesn't fill reads as 0.
  sched_attr attr{};
  attr.size = fenko::schedutils::kSchedAttrSize;
  if (::syscall(SYS_sched_getattr, target, &attr, fenko::schedutils::kSchedAttrSize, 0) < 0)
    return fenko::os_error();
  return attr;
}

// Takes its own copy, so setting the size does not touch the caller's record. The size tells the
// kernel which length of the record it is given.
fenko::Result<void> set_attr(pid_t target, sched_attr attr) {
  attr.size = fenko::schedutils::kSchedAttrSize;
  if (::syscall(SYS_sched_setattr, target, &attr, 0) < 0) return fenko::os_error();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("uclampset", "Manipulate the utilization clamping attributes of the system or a process")
      .value(a.min, {.id = "min", .short_name = 'm', .help = "Min utilization value (0-1024)"})
      .value(a.max, {.id = "max", .short_name = 'M', .help = "Max utilization value (0-1024)"})
      .value(a.pid, {.id = "pid", .short_name = 'p', .help = "PID to operate on"})
      .flag(a.reset, {.id = "reset", .short_name = 'R', .help = "Reset to system defaults"})
      .operands(a.command, {.id = "command", .help = "Command to run with given uclamp values"})
      .parse(argc, argv);

  const fenko::schedutils::ClampRequest request{.min = a.min, .max = a.max, .reset = a.reset};
  // Range errors are reported before any system call, so a bad value changes nothing. The values
  // are checked even with "-R", which would not use them.
  if (const auto bad = fenko::schedutils::clamp_out_of_range(request))
    fenko::fail("value {} out of range 0-{}", *bad, fenko::schedutils::kUtilLimit);

  const pid_t target = a.pid.value_or(0);
  // sched_setattr takes the policy, nice value and priority along with the clamps, so the current
  // record is read first and apply_clamps changes only its part.
  const sched_attr attr = fenko::or_fail(get_attr(target), "sched_getattr");
  // A command without any clamp option does not count as a query: the record is written back with
  // its clamps unchanged and the command runs.
  if (!a.min && !a.max && !a.reset && a.command.empty()) {
    fenko::out("pid {}'s util_min: {}\n", target, attr.sched_util_min);
    fenko::out("pid {}'s util_max: {}\n", target, attr.sched_util_max);
    fenko::exit(0);
  }

  // Must come before the exec, after which none of this code runs any more.
  fenko::or_fail(set_attr(target, fenko::schedutils::apply_clamps(attr, request)), "sched_setattr");
  if (a.command.empty()) fenko::exit(0);
  const fenko::Error error = fenko::exec_command(a.command);
  fenko::fail("{}", error);
}
