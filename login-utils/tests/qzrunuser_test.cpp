/*
 * Runs qzrunuser as different callers and checks who gets through, which program starts and with
 * which identity. Each case has a fresh Session for its account files and report, and a PATH
 * chosen by the test. The probe is the shell of the accounts that succeed and also the sh found on
 * that PATH, so both ways of starting are recorded. A failure must exit with 1 and leave the
 * report empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

using login_fixture::Session;

class Runuser : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the link is made in an empty directory each time.
  // A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    skip_unless_root();
    // "sh" on the fixture PATH is the probe.
    ASSERT_EQ(::symlink(probe.c_str(), bin.file("sh").c_str()), 0);
  }
  login_fixture::Hashes hashes;
  const std::string probe = fenko::testing::identity_probe_path();
  fenko::testing::TempDir bin;
};

TEST_F(Runuser, StartsTheTargetsShellOrShWithTheCommand) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::vector<std::string> argv;
    unsigned uid;
  };
  // With -u the operands choose nothing, so "bob" is ignored. With -c the program started is sh
  // from PATH and no longer the account's own shell.
  const std::vector<Case> cases = {
      {"no target is root", {}, login_fixture::root_caller(), {probe}, 0},
      {"-u", {"-u", "alice"}, login_fixture::root_caller(), {probe}, 1000},
      {"effective user 0 with another real user passes",
       {"--user=alice"},
       login_fixture::user_caller(),
       {probe},
       1000},
      {"first operand without -u; the rest without effect",
       {"alice", "ls"},
       login_fixture::root_caller(),
       {probe},
       1000},
      {"-u wins over the operands",
       {"-u", "alice", "bob", "ls"},
       login_fixture::root_caller(),
       {probe},
       1000},
      {"-g and -l without effect",
       {"-g", "staff", "-l", "-u", "alice"},
       login_fixture::root_caller(),
       {probe},
       1000},
      {"-c starts sh along PATH",
       {"-u", "alice", "-c", "echo hi"},
       login_fixture::root_caller(),
       {"sh", "-c", "echo hi"},
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    auto o = s.options(c.args, "REST\n", c.ids);
    o.env = login_fixture::run_env(s.report, bin.path());
    const auto r = fenko::testing::run("qzrunuser", o);
    fenko::testing::expect_result(r, "", "", 0);
    const auto report = s.report.report();
    EXPECT_EQ(report.argv, c.argv);
    EXPECT_EQ(report.uid, (std::vector<unsigned>{c.uid, c.uid, c.uid}));
    // One number serves for both IDs, as alice has 1000 as user and as group. It also shows that
    // "-g staff" did not change the group.
    EXPECT_EQ(report.gid, (std::vector<unsigned>{c.uid, c.uid, c.uid}));
    // The caller's environment is passed on as it was, even with -l: HOME is not the target's and
    // no SHELL is added.
    EXPECT_EQ(report.env.at("HOME"), "/caller");
    EXPECT_FALSE(report.env.contains("SHELL"));
    // The whole input is still there for the shell, so no password line was read from it.
    EXPECT_EQ(report.stdin_rest, "REST\n");
  }
}

TEST_F(Runuser, Failures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::string path;
    std::string err;
  };
  const std::string enoent = "runuser: No such file or directory (os error 2)\n";
  // The first case names a target that does not exist, yet expects the message about root: the
  // caller is checked before the account is looked up.
  const std::vector<Case> cases = {
      {"not root",
       {"-u", "nosuch"},
       login_fixture::nobody(),
       bin.path(),
       "runuser: may be used by root only\n"},
      {"unknown target",
       {"-u", "nosuch"},
       login_fixture::root_caller(),
       bin.path(),
       "runuser: user 'nosuch' does not exist\n"},
      {"shell that does not exist", {"bob"}, login_fixture::root_caller(), bin.path(), enoent},
      {"empty shell field", {"carol"}, login_fixture::root_caller(), bin.path(), enoent},
      {"no sh along PATH", {"-c", "id", "alice"}, login_fixture::root_caller(), "/nonexistent", enoent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    auto o = s.options(c.args, "", c.ids);
    o.env = login_fixture::run_env(s.report, c.path);
    const auto r = fenko::testing::run("qzrunuser", o);
    fenko::testing::expect_result(r, "", c.err, 1);
    EXPECT_EQ(s.report.text(), "");
  }
}

}  // namespace
