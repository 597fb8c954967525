/*
 * Checks the table of resource limits that prlimit prints, then the command it may start
 * afterwards. table() reads the real limits of a process and builds the expected text from them,
 * so no value of the machine is written down here. launched() starts the program from a shell that
 * lowers some limits first, and table(0, 64, 0) is the matching expectation. Other tests use a
 * child process with known limits or an output that cannot be written.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::run;
using fenko::testing::run_path;
using fenko::testing::SleepingChild;

const std::string kPrlimit = fenko::testing::bin_path("qzprlimit");
// The last column is padded to 6 characters, hence the space after UNITS.
const std::string kHeader = "RESOURCE        SOFT            HARD            UNITS \n";

// The rows of the table, in its order: name, resource and unit.
struct Row {
  const char* name;
  int resource;
  const char* unit;
};
// The order is that of the printed table, and table() walks it as it stands.
const Row kRows[] = {
    {"AS", RLIMIT_AS, "bytes"},         {"CORE", RLIMIT_CORE, "bytes"},
    {"CPU", RLIMIT_CPU, "seconds"},     {"DATA", RLIMIT_DATA, "bytes"},
    {"FSIZE", RLIMIT_FSIZE, "bytes"},   {"MEMLOCK", RLIMIT_MEMLOCK, "bytes"},
    {"NOFILE", RLIMIT_NOFILE, "files"}, {"NPROC", RLIMIT_NPROC, "processes"},
    {"STACK", RLIMIT_STACK, "bytes"},
};

std::string limit(rlim_t value) {
  return value == RLIM_INFINITY ? "unlimited" : std::to_string(value);
}

// The table for limits read here, with NOFILE's soft limit and CORE's limits
// replaced when given.
std::string table(pid_t pid, long nofile_soft = -1, long core = -1) {
  std::string text = kHeader;
  for (const Row& row : kRows) {
    rlimit limits{};
    // Without new limits the call only reads. Process 0 is the caller, here the test itself, whose
    // limits the launched programs inherit.
    EXPECT_EQ(prlimit(pid, static_cast<__rlimit_resource>(row.resource), nullptr, &limits), 0);
    // A negative value means "not given". Only the soft limit is replaced for NOFILE but both for
    // CORE, as the launcher's two ulimit calls do.
    if (row.resource == RLIMIT_NOFILE && nofile_soft >= 0) limits.rlim_cur = nofile_soft;
    if (row.resource == RLIMIT_CORE && core >= 0) limits.rlim_cur = limits.rlim_max = core;
    // The widths are minimums: "bytes" is padded to 6, while "seconds" and "processes" run past
    // the column uncut.
    text += fmt::format("{:<15} {:<15} {:<15} {:<6}\n", row.name, limit(limits.rlim_cur),
                        limit(limits.rlim_max), row.unit);
  }
  return text;
}

// Runs prlimit with the arguments from a launcher that lowers its limits
// first (NOFILE soft 64, CORE soft and hard 0).
fenko::testing::RunResult launched(const CommandPath& path, const std::string& args) {
  // exec replaces the shell, so prlimit runs with the lowered limits already in force. The
  // arguments are pasted into the script, so the shell splits them and removes quotes.
  return run_path("/bin/sh",
                  path.options({"-c", "ulimit -S -n 64; ulimit -c 0; exec " + kPrlimit + " " + args}));
}

TEST(Prlimit, TableOfTheCallingProcess) {
  CommandPath path;
  const std::string lowered = table(0, 64, 0);
  // The limit options are accepted with any value, even junk, and change nothing: the soft NOFILE
  // limit stays 64 despite "--nofile 10".
  for (const std::string args : {"", "-p 0", "--pid=+0", "--nofile 10 --as=junk --cpu x --core=-1"}) {
    const auto r = launched(path, args);
    SCOPED_TRACE(args);
    fenko::testing::expect_result(r, lowered, "", 0);
  }
  // These literals pin the column widths independently of the format string in table().
  EXPECT_NE(lowered.find("\nNOFILE          64              "), std::string::npos);
  EXPECT_NE(lowered.find("\nCORE            0               0               bytes \n"), std::string::npos);
}

TEST(Prlimit, AnotherProcessOrOnlyTheHeader) {
  SleepingChild child;
  const rlimit lowered{.rlim_cur = 32, .rlim_max = 48};
  // The later checks rest on these limits, so the test stops here if they cannot be set.
  ASSERT_EQ(prlimit(child.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  const std::string child_table = table(child.pid());
  EXPECT_NE(child_table.find("\nNOFILE          32              48              files \n"),
            std::string::npos);
  // A process that cannot be queried leaves just the header, with status 0 and no message. That
  // covers negative numbers too, since they parse.
  fenko::testing::expect_cases("qzprlimit", {
                                                {"child", {"-p", child.id()}, child_table, "", 0},
                                                {"no such process", {"-p", "2147483647"}, kHeader, "", 0},
                                                {"negative", {"--pid=-5"}, kHeader, "", 0},
                                                {"joined negative", {"-p-1"}, kHeader, "", 0},
                                            });
  fenko::testing::expect_usage_error(run("qzprlimit", {"-p", "x"}));
  fenko::testing::expect_usage_error(run("qzprlimit", {"--as"}));
  // This number does not fit in 32 bits, so it is rejected while parsing, unlike 2147483647 above.
  fenko::testing::expect_usage_error(run("qzprlimit", {"-p", "99999999999"}));
}

TEST(Prlimit, OwnTableThenTheCommandWithTheSameLimits) {
  SleepingChild child;
  CommandPath path;
  const std::string own = table(0, 64, 0);
  struct CommandCase {
    std::string args;
    std::string out, err;
    int status;
  };
  // Running prlimit as the command prints a second table, and its equality with the first shows
  // that "--nofile 10" did not reach the command. With -p and a command the first table is still
  // the caller's own, not the child's. The table also comes out before a command that cannot be
  // started.
  const CommandCase cases[] = {
      {"--nofile 10 -- " + kPrlimit, own + own, "", 0},
      {"--nofile=10 --stack=junk " + kPrlimit + " -p 0", own + own, "", 0},
      {"-p " + child.id() + " " + kPrlimit, own + own, "", 0},
      {"-- sh0 -c 'echo \"$0\"; " + fenko::testing::shell_sigpipe_state() + "'",
       own + "sh0\nSIGPIPE default\n", "", 0},
      {"nosuch", own, "prlimit: No such file or directory (os error 2)\n", 1},
      {"plain", own, "prlimit: Permission denied (os error 13)\n", 1},
  };
  for (const auto& c : cases) {
    const auto r = launched(path, c.args);
    SCOPED_TRACE(c.args);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
  }
}

TEST(Prlimit, ClosedOutputDoesNotStopTheCommand) {
  CommandPath path;
  // The command reports on standard error because nobody reads its standard output.
  auto o = path.options({"--", "sh0", "-c", "echo ran >&2"});
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run("qzprlimit", o);
  EXPECT_EQ(r.err, "ran\n");
  EXPECT_EQ(r.status, 0);
}

// A table that cannot be written is reported once; the command still runs and
// its status is the status.
TEST(Prlimit, FullOutputDoesNotStopTheCommand) {
  CommandPath path;
  // Status 3 shows that the command's own status is returned, and 0 that the earlier write error
  // does not turn success into failure.
  for (const int status : {0, 3}) {
    SCOPED_TRACE(status);
    auto o = path.options({"--", "sh0", "-c", "echo ran >&2; exit " + std::to_string(status)});
    // Every write to this device fails with "No space left on device". The message must come
    // before "ran", so the failed table is reported before the command starts.
    o.stdout_file = "/dev/full";
    fenko::testing::expect_result(fenko::testing::run("qzprlimit", o), "",
                                  "prlimit: write error: No space left on device (os error 28)\nran\n",
                                  status);
  }
}

}  // namespace
