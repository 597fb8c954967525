/*
 * Runs qzrenice on live sleeping children and checks both what the program reports and the nice
 * value the kernel then shows. The cases of the first test share three children and run in order,
 * so the values read afterwards are the last ones set. The second test repeats the kernel check
 * with nobody reading the output.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::proc_stat_field;
using fenko::testing::SleepingChild;

std::string changed(const SleepingChild& child, const std::string& priority) {
  return child.id() + " (process ID) old priority 0, new priority " + priority + "\n";
}

TEST(Renice, ProcessesInOrderAndEveryFailure) {
  SleepingChild first, second, group;
  // Gives the child a real nice value other than 0, so the old priority 0 expected below cannot be
  // what the kernel held.
  ASSERT_EQ(setpriority(PRIO_PROCESS, first.pid(), 10), 0);
  // The largest signed 32-bit number: it is accepted as a process ID, yet the lookup ends in "No
  // such process".
  const std::string none = "2147483647";
  fenko::testing::expect_cases(
      "qzrenice", {
                      {"a process at 10 still shows old priority 0",
                       {"-n", "12", "-p", first.id()},
                       changed(first, "12"),
                       "",
                       0},
                      {"two processes, the first missing",
                       {"-p", none, "-n", "13", "-p", second.id()},
                       changed(second, "13"),
                       "renice: failed to set priority for " + none + ": No such process (os error 3)\n",
                       1},
                      {"a group: no output", {"-n", "14", "-g", group.id()}, "", "", 0},
                      {"processes before groups",
                       {"-g", none, "-p", first.id(), "-n", "15"},
                       changed(first, "15"),
                       "renice: failed for pgrp " + none + ": No such process (os error 3)\n",
                       1},
                      {"a separate negative priority",
                       {"-n", "-5", "-p", none},
                       "",
                       "renice: failed to set priority for " + none + ": No such process (os error 3)\n",
                       1},
                      {"nothing to change", {"-n", "5"}, "", "", 0},
                      {"users have no effect", {"-u", "root", "-n", "5", "-u", "nobody"}, "", "", 0},
                  });
  // Field 19 of /proc/PID/stat is the nice value. The first child went from 10 to 12 and then to
  // 15.
  EXPECT_EQ(proc_stat_field(first.pid(), 19), "15");
  EXPECT_EQ(proc_stat_field(second.pid(), 19), "13");
  EXPECT_EQ(proc_stat_field(group.pid(), 19), "14");

  const auto clamped = fenko::testing::run("qzrenice", {"-n", "100", "-p", second.id()});
  // The message repeats the requested 100, while the kernel caps the value at 19, as the next
  // check shows.
  EXPECT_EQ(clamped.out, changed(second, "100"));
  EXPECT_EQ(proc_stat_field(second.pid(), 19), "19");

  for (const auto& bad :
       {std::vector<std::string>{"-p", first.id()}, {"-n", "x"}, {"-n"}, {"-n", "1", "--pid", "2"}})
    fenko::testing::expect_usage_error(fenko::testing::run("qzrenice", bad));
}

TEST(Renice, ClosedOutputDoesNotStopTheLaterProcesses) {
  SleepingChild first, second;
  fenko::testing::RunOptions o;
  o.args = {"-n", "7", "-p", first.id(), "-p", second.id()};
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run("qzrenice", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(proc_stat_field(first.pid(), 19), "7");
  EXPECT_EQ(proc_stat_field(second.pid(), 19), "7");
}

}  // namespace
