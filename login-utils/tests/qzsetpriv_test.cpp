/*
 * Checks the three things qzsetpriv does: change its identity, print it, and start a command under
 * it. Without a command the printed dump shows the effect of the changes, and with one the probe's
 * report or the command's own output does. The changes go in the order GID, supplementary groups,
 * UID, because a process that gives up user 0 loses the right to change its groups. The first
 * change that fails ends the run with status 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

class Setpriv : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }

  fenko::testing::RunOptions options(std::vector<std::string> args,
                                     fenko::testing::RunOptions::Ids ids) const {
    fenko::testing::RunOptions o;
    o.args = std::move(args);
    o.env = login_fixture::base_env();
    o.env->push_back(report.env_entry());
    o.ids = std::move(ids);
    return o;
  }

  fenko::testing::ProbeReportFile report;
  const std::string probe = fenko::testing::identity_probe_path();
};

// Group 7 here, and 4 and 24 below, are markers: a dump that still shows them proves that the
// groups were left alone.
const fenko::testing::RunOptions::Ids kRoot = fenko::testing::caller_ids(0, 0, 0, 0, {7});
const fenko::testing::RunOptions::Ids kUser = fenko::testing::caller_ids(4242, 4242, 4242, 4242, {4, 24});

TEST_F(Setpriv, Dump) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::string out;
  };
  // The group list is split at commas, and entries that are not numbers are dropped without an
  // error: "10, abc,,20" becomes 10,20. A list with no number left, or an empty one, still counts
  // as a change and clears the groups, whereas leaving --groups out keeps group 7.
  const std::vector<Case> cases = {
      {"no option, no command", {}, kUser, "uid=4242\neuid=4242\ngid=4242\negid=4242\ngroups=4,24\n"},
      {"-d changes nothing and runs nothing",
       {"-d", "--reuid", "5", "--regid", "6", "--", probe},
       kRoot,
       "uid=0\neuid=0\ngid=0\negid=0\ngroups=7\n"},
      {"the identity after the changes",
       {"--regid", "4242", "--groups", "10, abc,,20", "--reuid", "4242"},
       kRoot,
       "uid=4242\neuid=4242\ngid=4242\negid=4242\ngroups=10,20\n"},
      {"a list of non-numbers clears the groups",
       {"--groups", "a,b"},
       kRoot,
       "uid=0\neuid=0\ngid=0\negid=0\ngroups=\n"},
      {"an empty list clears the groups", {"--groups="}, kRoot, "uid=0\neuid=0\ngid=0\negid=0\ngroups=\n"},
      {"--reuid alone keeps the groups",
       {"--reuid", "4242"},
       kRoot,
       "uid=4242\neuid=4242\ngid=0\negid=0\ngroups=7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::expect_result(fenko::testing::run("qzsetpriv", options(c.args, c.ids)), c.out, "", 0);
    // The -d case names the probe as its command, so an empty report shows that it was not
    // started.
    EXPECT_EQ(report.text(), "");
  }
}

// The dump's groups come from the status file's "Groups:" line.
TEST_F(Setpriv, DumpGroupsFromTheStatusFile) {
  struct Case {
    std::string name;
    std::string status;
    std::string groups;
  };
  // The numbers keep the order of the line, unsorted: "3 x 1" gives 3,1. A missing line counts as
  // no groups and is not an error.
  const std::vector<Case> cases = {
      {"numbers, others dropped", "Name:\tx\nGroups:\t3 x 1 \nNgid:\t0\n", "groups=3,1\n"},
      {"an empty line", "Groups:\t\n", "groups=\n"},
      {"no such line", "Name:\tx\n", "groups=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = options({"-d"}, kUser);
    o.files["/proc/self/status"] = c.status;
    // The replaced status text holds no IDs, yet the dump still prints 4242 for all four, so only
    // the groups are taken from that file.
    fenko::testing::expect_result(fenko::testing::run("qzsetpriv", o),
                                  "uid=4242\neuid=4242\ngid=4242\negid=4242\n" + c.groups, "", 0);
  }
}

TEST_F(Setpriv, RunsTheCommandWithTheNewIdentity) {
  // Option parsing stops at the command, so "-l" and "--dump" after the probe must reach it
  // untouched although they look like options.
  const auto r = fenko::testing::run(
      "qzsetpriv",
      options({"--regid", "4242", "--groups", "10,20", "--reuid", "4242", probe, "-l", "--dump"}, kRoot));
  fenko::testing::expect_result(r, "", "", 0);
  const auto got = report.report();
  EXPECT_EQ(got.argv, (std::vector<std::string>{probe, "-l", "--dump"}));
  EXPECT_EQ(got.uid, (std::vector<unsigned>{4242, 4242, 4242}));
  EXPECT_EQ(got.gid, (std::vector<unsigned>{4242, 4242, 4242}));
  EXPECT_EQ(got.groups, (std::vector<unsigned>{10, 20}));
}

TEST_F(Setpriv, CommandStatus) {
  // Uses only what is built into the shell, so /proc/self is the shell's own process and the value
  // printed is the one it was started with.
  const std::string no_new_privs =
      "while read -r k v; do case $k in NoNewPrivs:) echo \"$v\";; esac; done </proc/self/status";
  // A command killed by a signal gives a plain 1, not the 128 plus signal number that a shell
  // would return. 127 is kept for a command that could not be started.
  const std::vector<fenko::testing::Case> cases = {
      {"exit code passed on", {"/bin/sh", "-c", "exit 3"}, "", "", 3},
      {"killed by a signal gives 1", {"/bin/sh", "-c", "kill -KILL $$"}, "", "", 1},
      {"a command that cannot start gives 127",
       {"nosuch", "-x"},
       "",
       "setpriv: cannot exec nosuch: No such file or directory (os error 2)\n",
       127},
      {"no-new-privs reaches the command", {"--no-new-privs", "/bin/sh", "-c", no_new_privs}, "1\n", "", 0},
      {"without it the command may gain privileges", {"/bin/sh", "-c", no_new_privs}, "0\n", "", 0},
  };
  fenko::testing::expect_cases("qzsetpriv", cases, options({}, kRoot));
}

TEST_F(Setpriv, RefusedChanges) {
  // kUser has no privilege, so the kernel itself refuses these calls. In the second case both IDs
  // are asked for but only the GID error appears, although --reuid comes first on the command
  // line.
  const std::vector<fenko::testing::Case> cases = {
      {"UID",
       {"--reuid", "0"},
       "",
       "setpriv: cannot set UID to 0: Operation not permitted (os error 1)\n",
       1},
      {"GID first, UID not tried",
       {"--reuid", "0", "--regid", "0"},
       "",
       "setpriv: cannot set GID to 0: Operation not permitted (os error 1)\n",
       1},
      {"groups",
       {"--groups", "1", "/bin/sh"},
       "",
       "setpriv: cannot set supplementary groups: Operation not permitted (os error 1)\n",
       1},
  };
  fenko::testing::expect_cases("qzsetpriv", cases, options({}, kUser));
  EXPECT_EQ(report.text(), "");
}

// The kernel reads an ID of 4294967295 as "leave unchanged", so that value is
// refused before the call is made: the fence's record shows it never was.
TEST_F(Setpriv, TheUnchangedIdIsRefused) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> calls;  // the identity calls made, in order
  };
  const std::string gid_error = "setpriv: cannot set GID to 4294967295: Invalid argument (os error 22)\n";
  const std::string uid_error = "setpriv: cannot set UID to 4294967295: Invalid argument (os error 22)\n";
  // The value is checked when its turn comes and not up front. In "UID after the group changes"
  // the GID and the groups have been set by the time the UID is refused, so two calls are
  // recorded. setresuid and prctl are missing from that list, which also places --no-new-privs
  // after the UID.
  const std::vector<Case> cases = {
      {"GID alone", {"--regid", "4294967295", probe}, "", gid_error, 1, {}},
      {"GID before the others",
       {"--regid", "4294967295", "--reuid", "1000", "--groups", "", "--no-new-privs", probe},
       "",
       gid_error,
       1,
       {}},
      {"GID without a command", {"--regid", "4294967295"}, "", gid_error, 1, {}},
      {"UID alone", {"--reuid", "4294967295", probe}, "", uid_error, 1, {}},
      {"UID after the group changes",
       {"--regid", "1000", "--groups", "", "--reuid", "4294967295", "--no-new-privs", probe},
       "",
       uid_error,
       1,
       {"setresgid", "setgroups"}},
      {"UID without a command", {"--reuid", "4294967295"}, "", uid_error, 1, {}},
      {"-d changes and runs nothing",
       {"-d", "--regid", "4294967295", "--reuid", "4294967295", probe},
       "uid=0\neuid=0\ngid=0\negid=0\ngroups=7\n",
       "",
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = options(c.args, kRoot);
    // All four identity calls are watched, so one made by mistake would show up in the list. An
    // error of 0 lets the run go on past a recorded call, which the case with two calls relies on.
    o.fence = {{.syscall = "setresgid", .error = 0},
               {.syscall = "setgroups", .error = 0},
               {.syscall = "setresuid", .error = 0},
               {.syscall = "prctl", .error = 0}};
    const auto r = fenko::testing::run("qzsetpriv", o);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    std::vector<std::string> calls;
    for (const auto& call : r.fenced) calls.push_back(call.syscall);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(report.text(), "");
  }
}

TEST_F(Setpriv, Usage) {
  // 4294967296 does not fit in 32 bits and fails while the options are read. 4294967295 does fit,
  // so it gets past this stage and is refused later with status 1.
  fenko::testing::expect_usage_errors(
      "qzsetpriv", {{"--reuid", "abc"}, {"--regid", "4294967296"}, {"--reuid", "-1"}, {"-x"}});
}

}  // namespace
