/*
 * Runs qzfsck against small shell scripts that stand in for the real checkers, and compares its
 * exit status, its messages and the order and arguments of the checkers it starts. The fixture
 * writes the scripts before each test; a script reports its device on standard error and takes its
 * exit status from the device's name, so a case chooses a result by naming a device. A log shared
 * by the runs of one test records the calls and has to be cleared between cases that start
 * checkers. Runs that must be refused expect this log to stay empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mkfs_fixture.hpp"

namespace {

// Fixture checkers on a PATH that holds nothing else. Each says on standard
// error which device it checked, and ends as the device's name asks: "ok..."
// 0, "one..." 1, "four..." 4, "kill..." by SIGKILL.
class FsckFrontEnd : public mkfs_fixture::FixturePath {
 protected:
  void SetUp() override {
    // The base fixture is set up first because the scripts below are placed in it.
    FixturePath::SetUp();
    // ext4 is the type used when -t is absent; codes is reached only through -t, which shows that
    // the option selects the checker.
    for (const char* name : {"fsck.ext4", "fsck.codes"}) {
      // The first argument is the device, so the options have to follow it. The report goes to
      // standard error, the stream of fsck's own messages, so one text shows the order of both. A
      // device named "kill..." makes the shell kill itself, and it then ends without an exit code.
      script(name,
             "printf 'checked %s\\n' \"$1\" >&2\n"
             "case \"$1\" in\n"
             "  one*) exit 1 ;;\n"
             "  four*) exit 4 ;;\n"
             "  kill*) kill -KILL $$ ;;\n"
             "esac\n"
             "exit 0");
    }
    // This checker is found but cannot be run, which must give "Permission denied" rather than "No
    // such file or directory".
    not_executable("fsck.plain");
  }

  fenko::testing::RunResult fsck(std::vector<std::string> args) const {
    return run_program("qzfsck", std::move(args));
  }
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string err;
  std::string log;
};

TEST_F(FsckFrontEnd, ChecksEachDeviceAndCombinesTheStatus) {
  const std::string missing = "fsck: fsck.nosuch: No such file or directory (os error 2)\n";
  // Each failure replaces the status so far and a success leaves it alone: 0, 4, 0 gives 4, while
  // 4 then 1 gives 1. A signal or a checker that cannot be started counts as 1, and the remaining
  // devices are still checked. Options apply to all devices wherever they stand, and are passed on
  // after the device as -a, then -n. An empty type is not replaced by the default; it looks for
  // "fsck.".
  const std::vector<Case> cases = {
      {"default type", {"ok1"}, 0, "checked ok1\n", "fsck.ext4:[ok1]\n"},
      {"default type for every device",
       {"ok1", "ok2"},
       0,
       "checked ok1\nchecked ok2\n",
       "fsck.ext4:[ok1]\nfsck.ext4:[ok2]\n"},
      {"0, 4, 0 gives 4",
       {"-t", "codes", "ok1", "four", "ok2"},
       4,
       "checked ok1\nchecked four\nchecked ok2\n",
       "fsck.codes:[ok1]\nfsck.codes:[four]\nfsck.codes:[ok2]\n"},
      {"4 then 1 gives 1: the last failure wins, not the largest",
       {"-t", "codes", "four", "one"},
       1,
       "checked four\nchecked one\n",
       "fsck.codes:[four]\nfsck.codes:[one]\n"},
      {"1 then 0 gives 1",
       {"--type", "codes", "one", "ok"},
       1,
       "checked one\nchecked ok\n",
       "fsck.codes:[one]\nfsck.codes:[ok]\n"},
      {"a signal counts as 1",
       {"-t", "codes", "four", "kill"},
       1,
       "checked four\nchecked kill\n",
       "fsck.codes:[four]\nfsck.codes:[kill]\n"},
      {"a later code replaces the signal's 1",
       {"-t", "codes", "kill", "four"},
       4,
       "checked kill\nchecked four\n",
       "fsck.codes:[kill]\nfsck.codes:[four]\n"},
      {"missing checker for each device", {"-t", "nosuch", "a", "b"}, 1, missing + missing, ""},
      {"checker not executable",
       {"-t", "plain", "a"},
       1,
       "fsck: fsck.plain: Permission denied (os error 13)\n",
       ""},
      {"empty type", {"-t", "", "a"}, 1, "fsck: fsck.: No such file or directory (os error 2)\n", ""},
      {"-a and -n in fixed order", {"-n", "-a", "ok"}, 0, "checked ok\n", "fsck.ext4:[ok][-a][-n]\n"},
      {"-a alone", {"ok", "-a"}, 0, "checked ok\n", "fsck.ext4:[ok][-a]\n"},
      {"-n alone", {"-n", "ok"}, 0, "checked ok\n", "fsck.ext4:[ok][-n]\n"},
      {"options for every device",
       {"-a", "ok1", "-n", "ok2"},
       0,
       "checked ok1\nchecked ok2\n",
       "fsck.ext4:[ok1][-a][-n]\nfsck.ext4:[ok2][-a][-n]\n"},
      {"verbose line just before each checker",
       {"-V", "-t", "codes", "ok", "four"},
       4,
       "fsck: calling fsck.codes ok\nchecked ok\nfsck: calling fsck.codes four\nchecked four\n",
       "fsck.codes:[ok]\nfsck.codes:[four]\n"},
      {"verbose with a missing checker",
       {"--verbose", "-t", "nosuch", "a"},
       1,
       "fsck: calling fsck.nosuch a\n" + missing,
       ""},
      {"device after --", {"-t", "codes", "--", "-x"}, 0, "checked -x\n", "fsck.codes:[-x]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows over the runs of one test; without this a case would also see the calls of the
    // cases before it.
    clear_log();
    auto r = fsck(c.args);
    // Standard output is expected to be empty even with -V: the "calling" lines belong to standard
    // error.
    fenko::testing::expect_result(r, "", c.err, c.status);
    EXPECT_EQ(log(), c.log);
  }
}

TEST_F(FsckFrontEnd, NoDevices) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-a", "-n"}, {"-V", "-t", "codes"}}) {
    // The whole argument list is joined because the first one is empty and has no element 0 to
    // show.
    SCOPED_TRACE(mkfs_fixture::joined(args));
    auto r = fsck(args);
    fenko::testing::expect_result(r, "", "fsck: no devices specified\n", 1);
    EXPECT_EQ(log(), "");
  }
}

TEST_F(FsckFrontEnd, UsageErrorsStartNothing) {
  // Unknown options, -t without a value, and options given twice. -a has no long form, so
  // --auto-repair is unknown.
  const std::vector<std::vector<std::string>> cases = {
      {"-x", "ok"}, {"--auto-repair", "ok"}, {"-t"}, {"-a", "-a", "ok"}, {"-t", "a", "-t", "b", "ok"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(mkfs_fixture::joined(args));
    auto r = fsck(args);
    fenko::testing::expect_usage_error(r);
    // The device "ok" would have been checked with success, so an empty log shows that the
    // arguments are refused before any checker starts.
    EXPECT_EQ(log(), "");
  }
}

TEST_F(FsckFrontEnd, HelpDoesNotNameTheDefaultType) {
  fenko::testing::expect_help("qzfsck",
                              "Check and repair a Linux filesystem\n\n"
                              "Usage: qzfsck [OPTIONS] [DEVICES]...\n\n"
                              "Arguments:\n"
                              "  [DEVICES]...  Devices\n\n"
                              "Options:\n"
                              "  -t, --type <FS_TYPE>  Filesystem type\n"
                              "  -a                    Auto repair\n"
                              "  -n                    No execute (check only)\n"
                              "  -V, --verbose         Verbose\n"
                              "  -h, --help            Print help\n",
                              program_options());
}

}  // namespace
