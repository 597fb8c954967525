/*
 * Runs choom against live processes and checks both what it prints and what the kernel then holds
 * in /proc. A SleepingChild supplies the process id, line() builds the expected text, and adj_of()
 * reads the adjustment back independently of the program's own output. The last test lays another
 * tree over the child's /proc directory to show what happens when the kernel's file is absent.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::SleepingChild;

// The kernel ends the value with a line end, so callers compare with "500\n".
std::string adj_of(const SleepingChild& child) {
  return fenko::testing::read_bytes("/proc/" + child.id() + "/oom_score_adj");
}

// Values are passed as text so that one the program could not read can be given as "", which
// leaves its place blank.
std::string line(const std::string& pid, const std::string& score, const std::string& adj) {
  return "pid " + pid + " OOM score: " + score + ", OOM score adj: " + adj + "\n";
}

TEST(Choom, OwnScoreWithoutOptions) {
  // With no options the program reports on itself; its pid is not known beforehand, so only the
  // shape is matched.
  const auto r = fenko::testing::run("qzchoom", std::vector<std::string>{});
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("pid [1-9][0-9]* OOM score: [0-9]+, OOM score adj: -?[0-9]+\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Adjustments are only raised: lowering below 0 needs a capability.
TEST(Choom, SetsAndShowsAnotherProcess) {
  SleepingChild child;
  const std::string dir = "/proc/" + child.id() + "/";
  const auto r = fenko::testing::run("qzchoom", {"-p", child.id(), "-n", "500"});
  // Read after the run, because the adjustment changes the score.
  const std::string score = fenko::testing::read_bytes(dir + "oom_score");
  fenko::testing::expect_result(r, line(child.id(), score.substr(0, score.find('\n')), "500"), "", 0);
  EXPECT_EQ(adj_of(child), "500\n");

  // The kernel accepts -1000 to 1000, so 2000 gives EINVAL. The pid 2147483647 lies above any the
  // kernel hands out: showing it prints blanks with status 0, setting it fails.
  fenko::testing::expect_cases(
      "qzchoom", {
                     {"outside the kernel's range",
                      {"-p", child.id(), "-n", "2000"},
                      "",
                      "choom: " + dir + "oom_score_adj: Invalid argument (os error 22)\n",
                      1},
                     {"no such process", {"-p", "2147483647"}, line("2147483647", "", ""), "", 0},
                     {"no such process to set",
                      {"-p", "2147483647", "-n", "1"},
                      "",
                      "choom: /proc/2147483647/oom_score_adj: No such file or directory (os error 2)\n",
                      1},
                 });
  const auto joined = fenko::testing::run("qzchoom", {"--pid=" + child.id(), "--adjust=600"});
  EXPECT_EQ(joined.status, 0);
  EXPECT_NE(joined.out.find(", OOM score adj: 600\n"), std::string::npos) << joined.out;
  EXPECT_EQ(adj_of(child), "600\n");
  for (const auto& bad : {std::vector<std::string>{"-n", "-5"}, {"-p", "-1"}, {"-n", "x"}})
    fenko::testing::expect_usage_error(fenko::testing::run("qzchoom", bad));
}

// Another filesystem over /proc/{pid} (in a private mount namespace): the
// adjustment file is never created, so no line claims a change not made.
TEST(Choom, NoFileIsCreatedWhereTheKernelsIsMissing) {
  skip_unless_root();
  SleepingChild child;
  RunOptions o;
  o.args = {"-p", child.id(), "-n", "300"};
  // The tree holds a score but no oom_score_adj, so the write can succeed only by creating the
  // file.
  o.trees["/proc/" + child.id()] = {{"oom_score", "5\n"}};
  const auto r = fenko::testing::run("qzchoom", o);
  fenko::testing::expect_result(
      r, "", "choom: /proc/" + child.id() + "/oom_score_adj: No such file or directory (os error 2)\n", 1);

  // The same tree, now only shown: the missing adjustment is left blank and is no error.
  o.args = {"-p", child.id()};
  const auto shown = fenko::testing::run("qzchoom", o);
  EXPECT_EQ(shown.out, line(child.id(), "5", ""));
  EXPECT_EQ(shown.status, 0);
}

}  // namespace
