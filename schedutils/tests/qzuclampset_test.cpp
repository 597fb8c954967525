/*
 * Checks how the qzuclampset program reads a process's scheduling record, alters its utilization
 * clamps and writes it back. A fence intercepts sched_setattr and keeps a copy of the record, so
 * the tests can compare it field by field with the one read in SetUp, even on a kernel without
 * clamp support. fenced() builds such a run, written() decodes what was caught and expect_same()
 * compares. The last tests run without the fence and meet the real kernel.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "schedutils/sched_attr.hpp"

namespace {

using fenko::schedutils::sched_attr;
using fenko::testing::CommandPath;
using fenko::testing::FenceRule;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::SleepingChild;

// The size argument tells the kernel how much room the record has, and the last argument is the
// flags word, which must be 0. Fields the kernel does not fill stay 0 from the initializer.
sched_attr attr_of(pid_t pid) {
  sched_attr attr{};
  attr.size = sizeof attr;
  EXPECT_EQ(syscall(SYS_sched_getattr, pid, &attr, sizeof attr, 0), 0);
  return attr;
}

// A child under SCHED_BATCH with nice 5 and the reset-on-fork flag.
class Uclampset : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nice 5, the batch policy and the reset flag all differ from the defaults, so a program that
    // built a fresh record instead of copying the one it read would be caught.
    ASSERT_EQ(setpriority(PRIO_PROCESS, child_.pid(), 5), 0);
    const sched_param param{.sched_priority = 0};
    ASSERT_EQ(sched_setscheduler(child_.pid(), SCHED_BATCH | SCHED_RESET_ON_FORK, &param), 0);
    as_read_ = attr_of(child_.pid());
    // The flag or-ed into the policy comes back separately: sched_policy is plain SCHED_BATCH and
    // the flag is bit 0 of sched_flags.
    ASSERT_EQ(as_read_.sched_policy, static_cast<unsigned>(SCHED_BATCH));
    ASSERT_EQ(as_read_.sched_nice, 5);
    ASSERT_EQ(as_read_.sched_flags & 1, 1u);
  }

  // The record the program hands to sched_setattr, which the fence stops.
  std::vector<sched_attr> written(const fenko::testing::RunResult& r) const {
    std::vector<sched_attr> records;
    for (const auto& call : r.fenced) {
      // The arguments follow sched_setattr(pid, attr, flags): 0 is the target, 2 the flags, and
      // the record behind pointer 1 arrives as the captured bytes.
      EXPECT_EQ(call.syscall, "sched_setattr");
      EXPECT_EQ(static_cast<pid_t>(call.args[0]), child_.pid());
      EXPECT_EQ(call.args[2], 0u);
      sched_attr attr;
      EXPECT_EQ(call.buffer.size(), sizeof attr);
      std::memcpy(&attr, call.buffer.data(), sizeof attr);
      records.push_back(attr);
    }
    return records;
  }

  SleepingChild child_;
  // The record before the program runs, from which the tests derive what they expect.
  sched_attr as_read_{};
};

// Error 0 makes the stopped call look successful, so the program carries on to its normal end. The
// buffer settings save the bytes behind argument 1. An empty `env` leaves the run's default
// environment setting alone.
RunOptions fenced(std::vector<std::string> args, std::vector<std::string> env = {}) {
  RunOptions o;
  o.args = std::move(args);
  if (!env.empty()) o.env = env;
  o.fence = {
      FenceRule{.syscall = "sched_setattr", .error = 0, .buffer_arg = 1, .buffer_len = sizeof(sched_attr)}};
  return o;
}

void expect_same(const sched_attr& got, const sched_attr& want) {
  // The size is held to a fixed 56 rather than to `want`: 48 bytes up to sched_period plus two
  // 32-bit clamps.
  EXPECT_EQ(got.size, 56u);
  EXPECT_EQ(got.sched_policy, want.sched_policy);
  EXPECT_EQ(got.sched_flags, want.sched_flags);
  EXPECT_EQ(got.sched_nice, want.sched_nice);
  EXPECT_EQ(got.sched_priority, want.sched_priority);
  EXPECT_EQ(got.sched_runtime, want.sched_runtime);
  EXPECT_EQ(got.sched_deadline, want.sched_deadline);
  EXPECT_EQ(got.sched_period, want.sched_period);
  EXPECT_EQ(got.sched_util_min, want.sched_util_min);
  EXPECT_EQ(got.sched_util_max, want.sched_util_max);
}

TEST_F(Uclampset, WritesBackOnlyTheClamps) {
  struct SetCase {
    std::string name;
    std::vector<std::string> options;
    std::uint32_t util_min, util_max;
    std::uint64_t set_flags, cleared_flags;
    bool keep_min, keep_max;
  };
  // Flag 0x20 marks a minimum and 0x40 a maximum. Where keep_min or keep_max is true, the number
  // in that column is ignored and the value read earlier must survive. If the flags were read as
  // 0x1, "-m 100" must write 0x21. Reset overrides the given minimum: it writes 0 and 1024 and
  // clears both bits.
  const SetCase cases[] = {
      {"min", {"-m", "100"}, 100, 0, 0x20, 0, false, true},
      {"max", {"--max", "1024"}, 0, 1024, 0x40, 0, true, false},
      {"both bounds inclusive", {"-m", "0", "-M", "1024"}, 0, 1024, 0x60, 0, false, false},
      {"min above max is the kernel's business", {"-m", "1024", "-M", "0"}, 1024, 0, 0x60, 0, false, false},
      {"reset", {"-R", "-m", "100"}, 0, 1024, 0, 0x60, false, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-p", child_.id()});
    const auto r = run("qzuclampset", fenced(args));
    EXPECT_EQ(r.out + r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    const auto records = written(r);
    // Must be fatal, since records[0] is used below.
    ASSERT_EQ(records.size(), 1u) << c.name;
    sched_attr want = as_read_;
    if (!c.keep_min) want.sched_util_min = c.util_min;
    if (!c.keep_max) want.sched_util_max = c.util_max;
    want.sched_flags = (want.sched_flags | c.set_flags) & ~c.cleared_flags;
    // expect_same does not know the case, so the trace adds its name to any failure there.
    SCOPED_TRACE(c.name);
    expect_same(records[0], want);
  }
}

// With both -p and a command, the record still goes to the named process, as written() confirms by
// its PID, and the command then runs. The search path in `env` lets sh0 be found.
TEST_F(Uclampset, CommandAloneWritesTheRecordBackUnchanged) {
  CommandPath path;
  const auto r =
      run("qzuclampset", fenced({"-p", child_.id(), "--", "sh0", "-c", "echo \"$0\""}, path.env()));
  EXPECT_EQ(r.out, "sh0\n");
  EXPECT_EQ(r.status, 0);
  const auto records = written(r);
  ASSERT_EQ(records.size(), 1u);
  expect_same(records[0], as_read_);
}

TEST_F(Uclampset, RangeErrorsComeBeforeAnySystemCall) {
  for (const auto& args : {std::vector<std::string>{"-m", "1025", "-p", child_.id()},
                           {"-M", "2000", "-m", "1025", "-p", child_.id()},
                           {"-R", "-M", "2000", "-p", child_.id()}}) {
    RunOptions o = fenced(args);
    // Fencing the read as well lets the empty list below prove that neither call was reached.
    o.fence.push_back(FenceRule{.syscall = "sched_getattr", .error = 0});
    const auto r = run("qzuclampset", o);
    // The minimum is reported first even when -M comes earlier on the command line, so 2000 is
    // expected only in the -R case, which has no minimum.
    const std::string value = args[0] == "-R" ? "2000" : "1025";
    fenko::testing::expect_result(r, "", "uclampset: value " + value + " out of range 0-1024\n", 1);
    EXPECT_TRUE(r.fenced.empty());
  }
  // Also before a query of another process.
  const auto r = run("qzuclampset", {"-m", "4294967295"});
  // This is 2^32 - 1, which still parses as an unsigned 32-bit number, so it is a range error and
  // not a usage error.
  EXPECT_EQ(r.err, "uclampset: value 4294967295 out of range 0-1024\n");
  for (const auto& bad : {std::vector<std::string>{"-m-1"}, {"-M", "x"}, {"-p", "1.5"}})
    fenko::testing::expect_usage_error(run("qzuclampset", bad));
}

TEST_F(Uclampset, QueryAndKernelRefusals) {
  const std::string id = child_.id();
  fenko::testing::expect_cases(
      "qzuclampset", {
                         {"query",
                          {"-p", id},
                          "pid " + id + "'s util_min: " + std::to_string(as_read_.sched_util_min) + "\npid " +
                              id + "'s util_max: " + std::to_string(as_read_.sched_util_max) + "\n",
                          "",
                          0},
                         {"no such process",
                          {"-p", "2147483647"},
                          "",
                          "uclampset: sched_getattr: No such process (os error 3)\n",
                          1},
                         {"no such process to set",
                          {"-m", "1", "-p", "2147483647"},
                          "",
                          "uclampset: sched_getattr: No such process (os error 3)\n",
                          1},
                     });
  // This machine's kernel may have no clamps; then the real call is refused.
  const auto r = run("qzuclampset", {"-m", "100", "-p", id});
  // Both outcomes are accepted. This unfenced run comes after the query case because success would
  // change the clamps which that case expects.
  if (r.status != 0) {
    EXPECT_EQ(r.err, "uclampset: sched_setattr: Operation not supported (os error 95)\n");
  }
}

// Needs no fixture, since without -p there is no other process to prepare. No fence is added
// either.
TEST(UclampsetCommand, OwnRecordThenTheCommand) {
  CommandPath path;
  fenko::testing::expect_cases(
      "qzuclampset",
      {
          {"argument 0 as given, SIGPIPE at its default",
           {"--", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"not found", {"nosuch"}, "", "uclampset: No such file or directory (os error 2)\n", 1},
          {"not executable", {"plain"}, "", "uclampset: Permission denied (os error 13)\n", 1},
      },
      path.options({}));
}

}  // namespace
