/*
 * Runs the qztaskset program and checks the affinity it prints, the affinity the kernel then
 * holds, and what a command started by it inherits. Children are pinned with set_affinity and read
 * back with affinity_of, both of which use 64-bit masks where bit n is CPU n. The fixture's check
 * for CPUs 0 to 3 comes before each test body, because the expected sets rely on those four.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "schedutils/cpuset.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::run;
using fenko::testing::SleepingChild;

const std::string kTaskset = fenko::testing::bin_path("qztaskset");

// Uses EXPECT_EQ because ASSERT_EQ can only return from a void function. On failure the set stays
// empty from CPU_ZERO and the result is mask 0.
std::uint64_t affinity_of(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(pid, sizeof set, &set), 0);
  return fenko::schedutils::to_mask(set);
}

void set_affinity(pid_t pid, std::uint64_t mask) {
  const cpu_set_t set = fenko::schedutils::to_cpu_set(mask);
  ASSERT_EQ(sched_setaffinity(pid, sizeof set, &set), 0);
}

// The CPUs this test may use (the kernel keeps only those of a request).
std::uint64_t available() {
  // PID 0 stands for the calling thread.
  return affinity_of(0);
}

class Taskset : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every bit must be present: with CPUs 0 to 2 the mask is 0x7, 0x7 & 0xf is not 0xf, and the
    // test is skipped. A skip in SetUp also keeps the test body from running.
    if ((available() & 0xf) != 0xf) GTEST_SKIP() << "needs CPUs 0 to 3";
  }
};

TEST_F(Taskset, ChangesAnotherProcess) {
  struct ChangeCase {
    std::vector<std::string> words;  // before the PID
    std::string current;             // the current line's set, the child being on CPUs 0 and 1
    std::string requested;           // the new line's set, as asked
    std::uint64_t mask;              // what was asked, as a mask
  };
  // A mask that does not parse falls back to ff, including the upper-case "0X3" and the empty
  // word, while a lower-case "0x" may even be repeated. In lists, numbers above 63 are dropped or
  // cut: "2-100" ends at 63. "x-y" yields CPU 0, as if both halves were 0. "0-3,5,7" is 0xf + 0x20
  // + 0x80 = 0xaf.
  const std::vector<ChangeCase> cases = {
      {{"3"}, "mask: 3", "mask: 3", 0x3},
      {{"0x0x3"}, "mask: 3", "mask: 3", 0x3},
      {{"+3"}, "mask: 3", "mask: 3", 0x3},
      {{"4"}, "mask: 3", "mask: 4", 0x4},
      {{"0X3"}, "mask: 3", "mask: ff", 0xff},
      {{"g"}, "mask: 3", "mask: ff", 0xff},
      {{""}, "mask: 3", "mask: ff", 0xff},
      {{"ffffffffffffffff"}, "mask: 3", "mask: ffffffffffffffff", ~std::uint64_t{0}},
      {{"-c", "0,1"}, "list: 0-1", "list: 0-1", 0x3},
      {{"--cpu-list", "0-3,5,7"}, "list: 0-1", "list: 0-3,5,7", 0xaf},
      {{"-c", " 2 , 3 "}, "list: 0-1", "list: 2-3", 0xc},
      {{"-c", "x-y,64"}, "list: 0-1", "list: 0", 0x1},
      {{"-c", "2-100"}, "list: 0-1", "list: 2-63", ~std::uint64_t{0} << 2},
  };
  for (const auto& c : cases) {
    SleepingChild child;
    set_affinity(child.pid(), 0x3);
    // The switch takes no value of its own: the mask or list comes next and the PID after it, as
    // in "-p 3 PID" or "-p -c 0,1 PID".
    std::vector<std::string> args = {"-p"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    args.push_back(child.id());
    args.push_back("/nonexistent");  // ignored
    const auto r = run("qztaskset", args);
    const std::string pid = "pid " + child.id();
    const std::string kind = c.current.substr(0, c.current.find(':'));
    // The new line repeats the request, not what the kernel kept. Asking for ff on a machine with
    // CPUs 0 to 3 prints ff, while the read-back below is 0xff & 0xf = 0xf.
    EXPECT_EQ(r.out,
              pid + "'s current affinity " + c.current + "\n" + pid + "'s new affinity " + c.requested + "\n")
        << c.requested;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(affinity_of(child.pid()), c.mask & available()) << c.requested;
  }
}

// One word after -p is a PID to query, two are a change. A change prints the current line before
// it sets anything, so the list that drops every item still leaves that line on stdout, and then
// the kernel rejects the empty set. If reading the old affinity fails, stdout stays empty.
TEST_F(Taskset, QueriesAndRefusals) {
  SleepingChild child;
  set_affinity(child.pid(), 0x5);
  const std::string pid = "pid " + child.id();
  fenko::testing::expect_cases(
      "qztaskset",
      {
          {"mask", {"-p", child.id()}, pid + "'s current affinity mask: 5\n", "", 0},
          {"list", {"-c", "-p", child.id()}, pid + "'s current affinity list: 0,2\n", "", 0},
          {"no such process", {"-p", "2147483647"}, "", "taskset: No such process (os error 3)\n", 1},
          {"no PID", {"-p"}, "", "taskset: PID required with -p\n", 1},
          {"query of a PID that is no number", {"-p", "1x"}, "", "taskset: invalid PID\n", 1},
          {"change of a PID that is no number", {"-p", "3", "99999999999"}, "", "taskset: invalid PID\n", 1},
          {"a list that drops every item",
           {"-c", "-p", "x,64,5-", child.id()},
           pid + "'s current affinity list: 0,2\n",
           "taskset: Invalid argument (os error 22)\n",
           1},
          {"no current line when it cannot be read",
           {"-p", "3", "2147483647"},
           "",
           "taskset: No such process (os error 3)\n",
           1},
          {"a single word without -p", {"3"}, "", "taskset: mask and command required\n", 1},
          {"nothing", {}, "", "taskset: mask and command required\n", 1},
      });
  EXPECT_EQ(affinity_of(child.pid()), 0x5u);
}

// Affinity survives execve, so the inner qztaskset, asked about PID 0, reports its own inherited
// set: mask 2 is CPU 1 alone. List item 70 is dropped, which leaves an empty set, and the refusal
// comes before sh0 can print.
TEST_F(Taskset, OwnAffinityThenTheCommand) {
  CommandPath path;
  fenko::testing::expect_cases(
      "qztaskset",
      {
          {"mask inherited", {"--", "2", kTaskset, "-p", "0"}, "pid 0's current affinity mask: 2\n", "", 0},
          {"list inherited",
           {"-c", "--", "0,2", kTaskset, "-c", "-p", "0"},
           "pid 0's current affinity list: 0,2\n",
           "",
           0},
          {"an empty set", {"-c", "70", "sh0"}, "", "taskset: Invalid argument (os error 22)\n", 1},
          {"argument 0 as given, SIGPIPE at its default",
           {"--", "1", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"not found", {"1", "nosuch"}, "", "taskset: No such file or directory (os error 2)\n", 1},
          {"not executable", {"1", "plain"}, "", "taskset: Permission denied (os error 13)\n", 1},
      },
      path.options({}));
}

// The current line is printed before the change, so a failed write or a SIGPIPE at that point
// could end the program early. The move from CPUs 0 and 1 to CPU 2 must still happen, with status
// 0 and no message.
TEST_F(Taskset, ClosedOutputDoesNotStopTheChange) {
  SleepingChild child;
  set_affinity(child.pid(), 0x3);
  fenko::testing::RunOptions o;
  o.args = {"-p", "4", child.id()};
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run("qztaskset", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(affinity_of(child.pid()), 0x4u);
}

}  // namespace
