// chrt: shows or sets the scheduling policy and static priority of a process,
// or sets its own and then replaces itself with a command, which keeps them.
#include <sched.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

// Several policy flags may be set at once; chosen_policy ranks them, and only the first it finds
// counts.
struct Args {
  bool fifo = false;
  bool rr = false;
  bool other = false;
  bool batch = false;
  bool idle = false;
  bool max = false;
  std::optional<std::int32_t> pid;
  // Word 0 is the priority and the words after it are the command. With a PID only word 0 is read.
  std::vector<std::string> args;
};

// show_ranges prints in this order. The numbers have a gap (SCHED_BATCH is 3, SCHED_IDLE 5 on
// Linux), so policy_name searches the table instead of indexing it.
constexpr std::array<std::pair<int, std::string_view>, 5> kPolicies = {{
    {SCHED_OTHER, "SCHED_OTHER"},
    {SCHED_FIFO, "SCHED_FIFO"},
    {SCHED_RR, "SCHED_RR"},
    {SCHED_BATCH, "SCHED_BATCH"},
    {SCHED_IDLE, "SCHED_IDLE"},
}};

// Any number not in the table (reset-on-fork included, or -1 from a failed
// query) is "unknown".
std::string_view policy_name(int policy) {
  for (const auto& [number, name] : kPolicies)
    if (number == policy) return name;
  return "unknown";
}

// The order of the tests is the ranking: "-r -f" gives FIFO and "-i -b" gives batch. `other` is
// not looked at, as it is also the fallback, so "-o -b" gives batch.
int chosen_policy(const Args& a) {
  if (a.fifo) return SCHED_FIFO;
  if (a.rr) return SCHED_RR;
  if (a.batch) return SCHED_BATCH;
  if (a.idle) return SCHED_IDLE;
  return SCHED_OTHER;
}

// A word that is not a signed 32-bit decimal number is priority 0.
int priority_of(std::string_view word) {
  return fenko::parse_i32(word).value_or(0);
}

// PID 0 means the calling process. The kernel judges whether policy and priority fit: FIFO with 0
// is refused as an invalid argument.
fenko::Result<void> set_policy(pid_t pid, int policy, int priority) {
  const sched_param param{.sched_priority = priority};
  if (::sched_setscheduler(pid, policy, &param) < 0) return fenko::os_error();
  return {};
}

void show_ranges() {
  for (const auto& [number, name] : kPolicies) {
    // The minimum is asked first; the order of a call's arguments is open.
    const int min = ::sched_get_priority_min(number);
    const int max = ::sched_get_priority_max(number);
    fenko::out("{}_min/max\t{}/{}\n", name, min, max);
  }
}

// Failed queries are shown, not reported: for a PID that no process has, the policy reads
// "unknown" and the priority 0.
void show_policy(pid_t pid) {
  const int policy = ::sched_getscheduler(pid);
  sched_param param{.sched_priority = 0};
  if (::sched_getparam(pid, &param) < 0) param.sched_priority = 0;
  fenko::out("pid {}'s current scheduling policy: {}\n", pid, policy_name(policy));
  fenko::out("pid {}'s current scheduling priority: {}\n", pid, param.sched_priority);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("chrt", "Manipulate the real-time attributes of a process")
      .flag(a.fifo, {.id = "fifo", .short_name = 'f', .help = "Set FIFO scheduling"})
      .flag(a.rr, {.id = "rr", .short_name = 'r', .help = "Set round-robin scheduling"})
      .flag(a.other, {.id = "other", .short_name = 'o', .help = "Set other scheduling"})
      .flag(a.batch, {.id = "batch", .short_name = 'b', .help = "Set batch scheduling"})
      .flag(a.idle, {.id = "idle", .short_name = 'i', .help = "Set idle scheduling"})
      .flag(a.max, {.id = "max", .short_name = 'm', .help = "Show max/min priorities"})
      .value(a.pid, {.id = "pid", .short_name = 'p', .help = "PID to operate on"})
      .operands(a.args, {.id = "args", .help = "Priority and optional command"})
      .parse(argc, argv);

  // Tested before the other options, so "-m" given with a PID, priority or command changes nothing
  // and runs nothing.
  if (a.max) {
    show_ranges();
    fenko::exit(0);
  }
  const int policy = chosen_policy(a);

  if (a.pid) {
    if (a.args.empty())
      show_policy(*a.pid);
    else
      fenko::or_fail(set_policy(*a.pid, policy, priority_of(a.args[0])), "failed to set pid {}'s policy",
                     *a.pid);
    fenko::exit(0);
  }

  if (a.args.empty()) fenko::exit(0);
  // Set before the exec because the policy survives it; a refusal ends the program here, so the
  // command does not start under the wrong policy.
  fenko::or_fail(set_policy(0, policy, priority_of(a.args[0])));
  if (a.args.size() == 1) fenko::exit(0);
  const fenko::Error error = fenko::exec_command(std::span(a.args).subspan(1));
  fenko::fail("{}", error);
}
