// waitpid: waits until every named process has ended, probing each with
// signal 0 every 250 ms, optionally giving up after a number of seconds.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/wait_deadline.hpp"

namespace {

struct Args {
  std::optional<std::uint64_t> timeout;
  bool verbose = false;
  std::optional<std::uint64_t> count;  // accepted, no effect
  std::vector<std::int32_t> pids;
};

constexpr long kIntervalNs = 250'000'000;

timespec monotonic_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// The whole interval, resumed after an interruption.
void sleep_interval() {
  timespec left{.tv_sec = 0, .tv_nsec = kIntervalNs};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

// Probes in order and stops at the first process still there (any error but
// ESRCH counts as there, EPERM included).
bool all_gone(const std::vector<std::int32_t>& pids) {
  for (const std::int32_t pid : pids)
    if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args a;
  fenko::cli::Parser("waitpid", "Wait for a process to terminate")
      .value(a.timeout, {.id = "timeout", .short_name = 't', .help = "Timeout in seconds"})
      .flag(a.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose"})
      .value(a.count, {.id = "count", .short_name = 'c', .help = "Exponent (count of processes)"})
      .operands(a.pids, {.id = "pids", .help = "PIDs to wait for"})
      .parse(argc, argv);

  if (a.pids.empty()) fenko::fail("no PIDs specified");
  const auto deadline = fenko::sys_utils::wait_deadline(monotonic_now(), a.timeout);
  while (!all_gone(a.pids)) {
    if (deadline && fenko::sys_utils::deadline_reached(monotonic_now(), *deadline)) fenko::fail("timeout");
    sleep_interval();
  }
  if (a.verbose) fenko::warn("all processes terminated");
  fenko::exit(0);
}
