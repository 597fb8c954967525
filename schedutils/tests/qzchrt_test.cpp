/*
 * Runs the chrt program and checks its output, exit status and effect on real processes. Targets
 * are sleeping children, whose policy and real-time priority are read back from /proc, so a change
 * is confirmed apart from what the tool prints. The program's own policy is seen by letting it
 * start itself again as the command. One test answers the range queries through a fence to see
 * their order. Giving a child a real-time policy needs the right to do so, which these tests take
 * for granted.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::CommandPath;
using fenko::testing::proc_stat_field;
using fenko::testing::run;
using fenko::testing::SleepingChild;

const std::string kChrt = fenko::testing::bin_path("qzchrt");

// Asks the running kernel for the limits instead of fixing numbers, in the order of the program's
// own table, which the output must match.
std::string ranges() {
  std::string text;
  const std::pair<int, const char*> policies[] = {{SCHED_OTHER, "SCHED_OTHER"},
                                                  {SCHED_FIFO, "SCHED_FIFO"},
                                                  {SCHED_RR, "SCHED_RR"},
                                                  {SCHED_BATCH, "SCHED_BATCH"},
                                                  {SCHED_IDLE, "SCHED_IDLE"}};
  for (const auto& [number, name] : policies)
    text += std::string(name) + "_min/max\t" + std::to_string(sched_get_priority_min(number)) + "/" +
            std::to_string(sched_get_priority_max(number)) + "\n";
  return text;
}

void set_policy(pid_t pid, int policy, int priority) {
  const sched_param param{.sched_priority = priority};
  // A failed ASSERT leaves only this helper, so the test that called it goes on.
  ASSERT_EQ(sched_setscheduler(pid, policy, &param), 0);
}

// The PID appears as it was given, so a query of 0 prints "pid 0", not the real ID.
std::string query(pid_t pid, const std::string& policy, const std::string& priority) {
  const std::string id = std::to_string(pid);
  return "pid " + id + "'s current scheduling policy: " + policy + "\npid " + id +
         "'s current scheduling priority: " + priority + "\n";
}

TEST(Chrt, RangesAloneWhatEverElseIsGiven) {
  SleepingChild child;
  fenko::testing::expect_cases("qzchrt", {
                                             {"-m", {"-m"}, ranges(), "", 0},
                                             {"-m with -p, a priority and a command",
                                              {"-m", "-f", "-p", child.id(), "50", "/nonexistent"},
                                              ranges(),
                                              "",
                                              0},
                                         });
  // Field 41 is the policy: still SCHED_OTHER, so "-f -p" had no effect beside "-m".
  EXPECT_EQ(proc_stat_field(child.pid(), 41), "0");
}

// Each policy's minimum is asked before its maximum, policy by policy; the
// fence answers both with 0.
TEST(Chrt, RangeQueriesMinimumFirst) {
  fenko::testing::RunOptions o;
  o.args = {"-m"};
  o.fence = {{.syscall = "sched_get_priority_min", .error = 0},
             {.syscall = "sched_get_priority_max", .error = 0}};
  const auto r = run("qzchrt", o);
  fenko::testing::expect_result(r,
                                "SCHED_OTHER_min/max\t0/0\nSCHED_FIFO_min/max\t0/0\nSCHED_RR_min/max\t0/0\n"
                                "SCHED_BATCH_min/max\t0/0\nSCHED_IDLE_min/max\t0/0\n",
                                "", 0);
  std::vector<std::string> calls;
  // Cuts "sched_get_priority_", 19 characters, leaving "min" or "max" before the policy number.
  for (const auto& call : r.fenced)
    calls.push_back(call.syscall.substr(19) + " " + std::to_string(call.args[0]));
  EXPECT_EQ(calls, (std::vector<std::string>{"min 0", "max 0", "min 1", "max 1", "min 2", "max 2", "min 3",
                                             "max 3", "min 5", "max 5"}));
}

// The queries exit with 0 even where both system calls fail, as for a missing process or a
// negative PID.
TEST(Chrt, QueryOfAnotherProcess) {
  SleepingChild rr, batch, reset_on_fork;
  set_policy(rr.pid(), SCHED_RR, 10);
  set_policy(batch.pid(), SCHED_BATCH, 0);
  // The kernel reports the flag along with the policy, so the number matches no table entry and
  // reads "unknown".
  set_policy(reset_on_fork.pid(), SCHED_OTHER | SCHED_RESET_ON_FORK, 0);
  const int none = 2147483647;
  fenko::testing::expect_cases(
      "qzchrt",
      {
          {"SCHED_RR 10", {"-p", rr.id()}, query(rr.pid(), "SCHED_RR", "10"), "", 0},
          {"policy flags play no part",
           {"-f", "--pid", batch.id()},
           query(batch.pid(), "SCHED_BATCH", "0"),
           "",
           0},
          {"reset-on-fork", {"-p", reset_on_fork.id()}, query(reset_on_fork.pid(), "unknown", "0"), "", 0},
          {"no such process", {"-p", std::to_string(none)}, query(none, "unknown", "0"), "", 0},
          {"joined negative", {"-p-5"}, query(-5, "unknown", "0"), "", 0},
      });
}

TEST(Chrt, SetsAnotherProcess) {
  struct SetCase {
    std::vector<std::string> flags;
    std::string priority;
    std::string policy;       // /proc/{pid}/stat field 41 afterwards
    std::string rt_priority;  // field 40
  };
  // "-r -f" ends as FIFO and "-i -b" as batch, by rank and not by position. "junk" counts as 0,
  // which SCHED_OTHER accepts.
  const SetCase cases[] = {
      {{"-f"}, "5", "1", "5"},       {{"-r", "-f"}, "6", "1", "6"}, {{"-r"}, "+7", "2", "7"},
      {{"-o", "-b"}, "0", "3", "0"}, {{"-i"}, "0", "5", "0"},       {{"-i", "-b"}, "0", "3", "0"},
      {{}, "0", "0", "0"},           {{"-o"}, "junk", "0", "0"},
  };
  for (const auto& c : cases) {
    SleepingChild child;
    // Starting from SCHED_RR 1 makes a change to SCHED_OTHER 0 visible; a fresh child would
    // normally show "0" in both fields already.
    set_policy(child.pid(), SCHED_RR, 1);
    std::vector<std::string> args = c.flags;
    // Words after the priority are ignored: nothing is executed.
    args.push_back("-p");
    args.push_back(child.id());
    args.push_back(c.priority);
    args.push_back("/nonexistent");
    const auto r = run("qzchrt", args);
    EXPECT_EQ(r.status, 0) << c.priority << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(proc_stat_field(child.pid(), 41), c.policy) << c.priority;
    EXPECT_EQ(proc_stat_field(child.pid(), 40), c.rt_priority) << c.priority;
  }
}

// The real-time policies refuse priority 0 and SCHED_OTHER refuses anything else, so "x10", read
// as 0, fails with "-r".
TEST(Chrt, RefusedChangeOfAnotherProcess) {
  SleepingChild child;
  const std::string failed = "chrt: failed to set pid " + child.id() + "'s policy: ";
  fenko::testing::expect_cases(
      "qzchrt",
      {
          {"FIFO 0", {"-f", "-p", child.id(), "0"}, "", failed + "Invalid argument (os error 22)\n", 1},
          {"no number is 0",
           {"-r", "-p", child.id(), "x10"},
           "",
           failed + "Invalid argument (os error 22)\n",
           1},
          {"OTHER 3", {"-p", child.id(), "3"}, "", failed + "Invalid argument (os error 22)\n", 1},
          {"no such process",
           {"-p", "2147483647", "0"},
           "",
           "chrt: failed to set pid 2147483647's policy: No such process (os error 3)\n",
           1},
      });
  // The refused calls left no partial change: the child still has SCHED_OTHER.
  EXPECT_EQ(proc_stat_field(child.pid(), 41), "0");
}

// "--" keeps the "-p" and "-c" that belong to the command from being read as chrt's own options.
// PID 0 in the started chrt means itself, so its output is the inherited policy. In the FIFO case
// the empty output shows that the command did not run.
TEST(Chrt, OwnPolicyThenTheCommand) {
  CommandPath path;
  const std::string self = kChrt + " -p 0";
  fenko::testing::expect_cases(
      "qzchrt",
      {
          {"nothing", {}, "", "", 0},
          {"a single word changes only the program itself", {"0"}, "", "", 0},
          {"round-robin 10 inherited",
           {"-r", "--", "10", kChrt, "-p", "0"},
           query(0, "SCHED_RR", "10"),
           "",
           0},
          {"batch inherited", {"-b", "--", "0", kChrt, "-p", "0"}, query(0, "SCHED_BATCH", "0"), "", 0},
          {"fifo with no number",
           {"-f", "--", "x10", "sh0", "-c", "echo ran"},
           "",
           "chrt: Invalid argument (os error 22)\n",
           1},
          {"argument 0 as given, SIGPIPE at its default",
           {"--", "0", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"not found", {"0", "nosuch"}, "", "chrt: No such file or directory (os error 2)\n", 1},
          {"not executable", {"0", "plain"}, "", "chrt: Permission denied (os error 13)\n", 1},
          {"a path is not searched",
           {"0", "bin/sh0"},
           "",
           "chrt: No such file or directory (os error 2)\n",
           1},
      },
      path.options({}));
  // An unreadable PID is a usage error, unlike an unreadable priority, which counts as 0.
  const auto usage = run("qzchrt", {"-p", "x"});
  fenko::testing::expect_usage_error(usage);
}

}  // namespace
