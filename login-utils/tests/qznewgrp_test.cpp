/*
 * Runs qznewgrp against a fixed set of account files and checks which group the started shell ends
 * up in. The fixture binds its copy of those files into a run and points SHELL at a probe, which
 * records its argv and IDs in a report that the test reads afterwards. A refused change must exit
 * with 1, print one exact error line and leave the report empty. The runs take on other user and
 * group IDs, which is why the fixture needs root.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

// The caller "user" (4242, primary group 55 in its account, real group 4242,
// supplementary group 50) and the groups it may or may not switch to.
const char* kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "user:x:4242:55::/home/user:/bin/sh\n";
// The group named 1000 has the number 77, so an operand of digits shows whether names are tried
// before numbers. wheel lists user and secret does not, while staff and prim list nobody, so
// access to those two has to come from the supplementary or the primary group.
const char* kGroup =
    "root:x:0:\n"
    "wheel:x:10:other,user\n"
    "staff:x:50:\n"
    "prim:x:55:\n"
    "secret:x:60:other\n"
    "1000:x:77:\n";

class Newgrp : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }

  fenko::testing::RunOptions options(std::vector<std::string> args,
                                     fenko::testing::RunOptions::Ids ids) const {
    fenko::testing::RunOptions o;
    etc.bind(o);
    o.args = std::move(args);
    o.env = login_fixture::base_env();
    o.env->push_back("SHELL=" + fenko::testing::identity_probe_path());
    o.env->push_back(report.env_entry());
    o.ids = std::move(ids);
    return o;
  }

  fenko::testing::EtcCopy etc{
      {.passwd = kPasswd, .shadow = "", .group = kGroup, .gshadow = "", .shells = ""}};
  fenko::testing::ProbeReportFile report;
};

// The real IDs are 4242 and the effective ones 0, so the run has the privilege to change its group
// while the caller is still judged as an ordinary user.
fenko::testing::RunOptions::Ids user_caller() {
  return fenko::testing::caller_ids(4242, 0, 4242, 0, {50});
}

TEST_F(Newgrp, SwitchesAndStartsTheShell) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    unsigned gid;
  };
  // "+12" matches no group name and is then read as the number 12, which root may take although no
  // group line has it. "1000" does match a name, so it gives 77 and not 1000.
  const std::vector<Case> cases = {
      {"no operand: the real group", {}, user_caller(), 4242},
      {"a group that lists the account", {"wheel"}, user_caller(), 10},
      {"a supplementary group", {"staff"}, user_caller(), 50},
      {"the account's primary group by name", {"prim"}, user_caller(), 55},
      {"the account's primary group by number", {"55"}, user_caller(), 55},
      {"the real group by number", {"+4242"}, user_caller(), 4242},
      {"root: a name of digits is a name", {"1000"}, fenko::testing::all_ids(0), 77},
      {"root: a number no group has", {"+12"}, fenko::testing::all_ids(0), 12},
      {"root: any group", {"secret"}, fenko::testing::all_ids(0), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fenko::testing::run("qznewgrp", options(c.args, c.ids));
    fenko::testing::expect_result(r, "", "", 0);
    const auto got = report.report();
    EXPECT_EQ(got.argv, (std::vector<std::string>{fenko::testing::identity_probe_path()}));
    // The effective user 0 must be gone once the shell runs: for user_caller() all three user IDs
    // are 4242.
    const unsigned uid = c.ids.ruid;
    EXPECT_EQ(got.uid, (std::vector<unsigned>{uid, uid, uid}));
    EXPECT_EQ(got.gid, (std::vector<unsigned>{c.gid, c.gid, c.gid}));
    // Supplementary groups are left as they were.
    EXPECT_EQ(got.groups, uid == 0 ? std::vector<unsigned>{} : std::vector<unsigned>{50});
  }
}

TEST_F(Newgrp, Refusals) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::optional<std::string> shell;
    std::string err;
  };
  const std::string probe = fenko::testing::identity_probe_path();
  // An operand that resolves to a group the caller may not have gives this error, and so does a
  // number. Text that is neither gets the "does not exist" message, as does 4294967296, one more
  // than 32 bits can hold.
  const std::string eperm = "newgrp: setgid: Operation not permitted (os error 1)\n";
  const std::vector<Case> cases = {
      {"not a member", {"secret"}, user_caller(), probe, eperm},
      {"a name of digits is not taken as its number", {"1000"}, user_caller(), probe, eperm},
      {"a number that is not the caller's", {"12"}, user_caller(), probe, eperm},
      {"neither a name nor a number", {"abc"}, user_caller(), probe, "newgrp: group 'abc' does not exist\n"},
      {"past 32 bits",
       {"4294967296"},
       fenko::testing::all_ids(0),
       probe,
       "newgrp: group '4294967296' does not exist\n"},
      {"an empty operand", {""}, fenko::testing::all_ids(0), probe, "newgrp: group '' does not exist\n"},
      {"no privilege to change the group",
       {"wheel"},
       fenko::testing::caller_ids(4242, 4242, 4242, 4242, {50}),
       probe,
       eperm},
      {"an empty SHELL",
       {},
       fenko::testing::all_ids(0),
       "",
       "newgrp: No such file or directory (os error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = options(c.args, c.ids);
    // options() has already added a SHELL entry, so the environment is built again to hold just
    // the one from the case.
    o.env = login_fixture::base_env();
    o.env->push_back(report.env_entry());
    if (c.shell) o.env->push_back("SHELL=" + *c.shell);
    fenko::testing::expect_result(fenko::testing::run("qznewgrp", o), "", c.err, 1);
    EXPECT_EQ(report.text(), "");
  }
}

// Without SHELL the shell is /bin/sh (the probe bound over it here).
TEST_F(Newgrp, DefaultShell) {
  auto o = options({"staff"}, user_caller());
  o.env = login_fixture::base_env();
  o.env->push_back(report.env_entry());
  o.binds["/bin/sh"] = fenko::testing::identity_probe_path();
  fenko::testing::expect_result(fenko::testing::run("qznewgrp", o), "", "", 0);
  // The file executed is the probe, but argv[0] keeps the path that was chosen.
  EXPECT_EQ(report.report().argv, (std::vector<std::string>{"/bin/sh"}));
}

TEST_F(Newgrp, Usage) {
  // A second operand is one too many, and --version is refused like an unknown option.
  fenko::testing::expect_usage_errors("qznewgrp", {{"a", "b"}, {"-x"}, {"--version"}});
}

}  // namespace
