/*
 * Runs the qzionice program on sleeping children and compares its text and exit status with fixed
 * expectations. Where a change or a refusal is tested, the priority is also read back from the
 * kernel through ioprio_of, so the program's silence is not taken as proof. set_ioprio first puts
 * each child in a known state. A priority is one number, class << 13 | data, with class 1
 * realtime, 2 best-effort and 3 idle.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::run;
using fenko::testing::SleepingChild;

const std::string kIonice = fenko::testing::bin_path("qzionice");
constexpr int kWhoProcess = 1;

// Uses syscall() because glibc has no wrapper for this call. A failure returns -1, which equals
// none of the expected priorities, so the caller's comparison fails.
long ioprio_of(pid_t pid) {
  return syscall(SYS_ioprio_get, kWhoProcess, pid);
}
// A failed ASSERT_EQ leaves this helper but not the test that called it, which goes on with the
// child's old priority.
void set_ioprio(pid_t pid, long value) {
  ASSERT_EQ(syscall(SYS_ioprio_set, kWhoProcess, pid, value), 0);
}

TEST(Ionice, ShowsAnotherProcess) {
  SleepingChild idle, best_effort, realtime;
  set_ioprio(idle.pid(), 3 << 13);
  set_ioprio(best_effort.pid(), 2 << 13 | 6);
  // Realtime is a privileged class: without CAP_SYS_NICE or CAP_SYS_ADMIN the kernel refuses this
  // call.
  set_ioprio(realtime.pid(), 1 << 13 | 2);
  // PID 2147483647 is the largest pid_t and lies above the kernel's PID limit, so no process can
  // have it.
  fenko::testing::expect_cases(
      "qzionice", {
                      {"idle", {"-p", idle.id()}, "idle: prio 0\n", "", 0},
                      {"best-effort", {"--pid", best_effort.id()}, "best-effort: prio 6\n", "", 0},
                      {"realtime", {"-p", realtime.id()}, "realtime: prio 2\n", "", 0},
                      {"no such process",
                       {"-p", "2147483647"},
                       "",
                       "ionice: ioprio_get: No such process (os error 3)\n",
                       1},
                  });
}

TEST(Ionice, SetsAnotherProcess) {
  struct SetCase {
    std::vector<std::string> options;
    long value;  // read back afterwards
  };
  // An option left out takes class 2 or data 4: "-n 7" gives 2 << 13 | 7 = 0x4007, and "-c 3"
  // gives 0x6004 although idle makes no use of the data. 9000 is 0x2328, so or-ing it into 0x4000
  // gives 0x6328, whose class bits read 3.
  const SetCase cases[] = {
      {{"-n", "7"}, 0x4007},
      {{"-c", "3"}, 0x6004},
      {{"-c", "1", "-n", "0"}, 0x2000},
      {{"--class", "2", "--classdata", "+5"}, 0x4005},
      {{"-c", "2", "-n", "4"}, 0x4004},
      {{"-n", "9000"}, 0x4000 | 9000},  // the data runs into the class bits: idle
  };
  for (const auto& c : cases) {
    SleepingChild child;
    // Starts from 0x6000, which no case expects, so a run that changes nothing cannot pass.
    set_ioprio(child.pid(), 3 << 13);
    std::vector<std::string> args = c.options;
    args.push_back("-p");
    args.push_back(child.id());
    const auto r = run("qzionice", args);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ioprio_of(child.pid()), c.value) << c.value;
  }
}

TEST(Ionice, RefusedValuesReachTheKernelUnchecked) {
  SleepingChild child;
  set_ioprio(child.pid(), 3 << 13);
  const std::string refused = "ionice: ioprio_set: Invalid argument (os error 22)\n";
  fenko::testing::expect_cases(
      "qzionice", {
                      {"class none with data 4", {"-c", "0", "-p", child.id()}, "", refused, 1},
                      {"a class the kernel does not know", {"-c", "4", "-p", child.id()}, "", refused, 1},
                      {"a negative class wraps", {"-c-1", "-p", child.id()}, "", refused, 1},
                      {"no such process",
                       {"-n", "1", "-p", "2147483647"},
                       "",
                       "ionice: ioprio_set: No such process (os error 3)\n",
                       1},
                  });
  // One child serves all the refusals above, so this single check shows that none of them altered
  // it.
  EXPECT_EQ(ioprio_of(child.pid()), 3 << 13);
  // These fail while the options are parsed: a word, a number too large for 32 bits and a negative
  // PID.
  for (const auto& bad : {std::vector<std::string>{"-c", "x"}, {"-n", "99999999999"}, {"-p", "-3"}})
    fenko::testing::expect_usage_error(run("qzionice", bad));
}

// The I/O priority survives execve, so running qzionice as its own command makes the inner run
// print what the outer one set.
TEST(Ionice, OwnPriorityThenTheCommand) {
  SleepingChild other;
  set_ioprio(other.pid(), 2 << 13 | 1);
  CommandPath path;
  fenko::testing::expect_cases(
      "qzionice",
      {
          {"idle inherited", {"-c", "3", "-n", "0", "--", kIonice}, "idle: prio 0\n", "", 0},
          {"data alone", {"-n", "7", kIonice}, "best-effort: prio 7\n", "", 0},
          {"the own priority whatever -p names",
           {"-n", "6", "-p", other.id(), "--", kIonice},
           "best-effort: prio 6\n",
           "",
           0},
          {"argument 0 as given, SIGPIPE at its default",
           {"-n", "3", "--", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"not found",
           {"-n", "3", "nosuch"},
           "",
           "ionice: nosuch: No such file or directory (os error 2)\n",
           1},
          {"not executable", {"plain"}, "", "ionice: plain: Permission denied (os error 13)\n", 1},
          {"refused before the command",
           {"-c", "0", "sh0"},
           "",
           "ionice: ioprio_set: Invalid argument (os error 22)\n",
           1},
      },
      path.options({}));
  // The "-n 6" case named this process with -p; its data must still be 1, since with a command the
  // new priority goes to the program itself.
  EXPECT_EQ(ioprio_of(other.pid()), 2 << 13 | 1);
}

}  // namespace
