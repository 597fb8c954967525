// renice: sets the nice value of processes and process groups. It never reads
// a priority: the line after each process names a fixed old priority of 0.
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/runtime.hpp"

namespace {

// Applies one priority first to the listed processes, then to the listed groups. A failure is
// reported and the loop moves on to the next ID, so one bad ID does not keep the rest from being
// changed; the exit status tells whether any of them failed.
struct Args {
  std::int32_t priority = 0;
  std::vector<std::int32_t> pids;
  std::vector<std::int32_t> pgrps;
  std::vector<std::string> users;  // accepted, no effect
};

// setpriority returns -1 on failure and leaves the reason in errno, so os_error has to come
// directly after it. An ID of 0 means the caller's own process or group.
fenko::Result<void> set_nice(__priority_which which, std::int32_t id, std::int32_t priority) {
  if (::setpriority(which, static_cast<id_t>(id), priority) < 0) return fenko::os_error();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  using fenko::cli::kNone;
  fenko::cli::Parser("renice", "Alter priority of running processes")
      .value(a.priority, {.id = "priority",
                          .short_name = 'n',
                          .long_name = kNone,
                          .help = "Priority value",
                          .required = true,
                          .negative_value = true})
      .values(a.pids, {.id = "pids", .short_name = 'p', .long_name = kNone, .help = "Process IDs"})
      .values(a.pgrps, {.id = "pgrps", .short_name = 'g', .long_name = kNone, .help = "Process group IDs"})
      .values(a.users, {.id = "users", .short_name = 'u', .long_name = kNone, .help = "User names"})
      .parse(argc, argv);

  // Once set to 1 it is never reset, so a later success does not hide an earlier failure.
  int status = 0;
  for (const std::int32_t pid : a.pids) {
    if (auto set = set_nice(PRIO_PROCESS, pid, a.priority); !set) {
      fenko::warn("failed to set priority for {}: {}", pid, set.error());
      status = 1;
      // Skips the line below, which would otherwise announce a new priority that was not set.
      continue;
    }
    fenko::out("{} (process ID) old priority 0, new priority {}\n", pid, a.priority);
  }
  for (const std::int32_t pgrp : a.pgrps) {
    // Groups are silent on success; only a failure produces output.
    if (auto set = set_nice(PRIO_PGRP, pgrp, a.priority); !set) {
      fenko::warn("failed for pgrp {}: {}", pgrp, set.error());
      status = 1;
    }
  }
  fenko::exit(status);
}
