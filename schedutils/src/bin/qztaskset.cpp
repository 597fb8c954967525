// taskset: shows or sets the CPU affinity of a process, or sets its own and
// then replaces itself with a command, which keeps it. Only CPUs 0 to 63.
#include <sched.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "schedutils/cpuset.hpp"

namespace {

struct Args {
  bool pid = false;
  bool cpu_list = false;
  // With "-p" these are a PID alone, or a mask or list and then the PID; without it, a mask or
  // list and then the command.
  std::vector<std::string> args;
};

fenko::Result<std::uint64_t> get_affinity(pid_t pid) {
  cpu_set_t set;
  // Starts empty so that to_mask finds no stray bits if the kernel fills only part of the set.
  CPU_ZERO(&set);
  if (::sched_getaffinity(pid, sizeof set, &set) < 0) return fenko::os_error();
  return fenko::schedutils::to_mask(set);
}

// Replaces the whole affinity: a CPU above 63 that the process could use before is not in the new
// set.
fenko::Result<void> set_affinity_of(pid_t pid, std::uint64_t mask) {
  const cpu_set_t set = fenko::schedutils::to_cpu_set(mask);
  if (::sched_setaffinity(pid, sizeof set, &set) < 0) return fenko::os_error();
  return {};
}

fenko::Result<void> set_affinity(std::uint64_t mask) {
  return set_affinity_of(0, mask);
}

// Neither parser fails: a bad mask word becomes 0xff, a bad list word can become 0, an empty set
// that the kernel refuses later.
std::uint64_t read_cpu_set(std::string_view word, bool list) {
  return list ? fenko::schedutils::parse_affinity_list(word) : fenko::schedutils::parse_mask(word);
}

void print_cpu_set(pid_t pid, std::string_view which, std::uint64_t mask, bool list) {
  if (list)
    fenko::out("pid {}'s {} affinity list: {}\n", pid, which, fenko::schedutils::mask_to_cpu_list(mask));
  else
    fenko::out("pid {}'s {} affinity mask: {}\n", pid, which, fenko::schedutils::mask_to_hex(mask));
}

void print_affinity(pid_t pid, std::uint64_t mask, bool list) {
  print_cpu_set(pid, "current", mask, list);
}

pid_t pid_of(std::string_view word) {
  const auto pid = fenko::parse_i32(word);
  // Relies on fenko::fail not returning; otherwise the empty optional would be read below.
  if (!pid) fenko::fail("invalid PID");
  return *pid;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("taskset", "Set or retrieve a process's CPU affinity")
      .flag(a.pid, {.id = "pid", .short_name = 'p', .help = "Operate on an existing PID"})
      .flag(a.cpu_list, {.id = "cpu_list",
                         .short_name = 'c',
                         .help = "Use CPU list format (e.g. 0-3,5,7) instead of hex mask"})
      .operands(a.args, {.id = "args", .help = "Mask/cpu-list and optional PID or command"})
      .parse(argc, argv);

  if (!a.pid) {
    if (a.args.size() < 2) fenko::fail("mask and command required");
    fenko::or_fail(set_affinity(read_cpu_set(a.args[0], a.cpu_list)));
    const fenko::Error error = fenko::exec_command(std::span(a.args).subspan(1));
    fenko::fail("{}", error);
  }

  if (a.args.empty()) fenko::fail("PID required with -p");
  if (a.args.size() == 1) {
    const pid_t pid = pid_of(a.args[0]);
    print_affinity(pid, fenko::or_fail(get_affinity(pid)), a.cpu_list);
    fenko::exit(0);
  }

  // The mask or list comes first and the PID second, as in "-p f 123". The PID is checked before
  // anything is printed or changed.
  const pid_t pid = pid_of(a.args[1]);
  const std::uint64_t mask = read_cpu_set(a.args[0], a.cpu_list);
  // The old affinity is only information: if it can't be read, its line is left out and
  // set_affinity_of decides the outcome.
  if (const auto current = get_affinity(pid)) print_affinity(pid, *current, a.cpu_list);
  fenko::or_fail(set_affinity_of(pid, mask));
  // Printed from the request, not read back, so CPUs the kernel leaves out, such as ones not
  // present, still appear here.
  print_cpu_set(pid, "new", mask, a.cpu_list);
  fenko::exit(0);
}
