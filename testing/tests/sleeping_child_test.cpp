/*
 * Checks three helpers: a child process that lives as long as its object, a reader of numbered
 * fields in /proc/PID/stat, and a search path that holds fixture commands but no system ones.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fenko/testing/expect.hpp"
#include "fenko/testing/process.hpp"

namespace {

using namespace fenko::testing;

TEST(SleepingChild, OwnGroupKilledAndReaped) {
  // Declared outside the block, so that the number can be probed after the destructor has run.
  pid_t pid;
  {
    SleepingChild child;
    pid = child.pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getpgid(pid), pid);
    EXPECT_NE(proc_stat_field(pid, 3), "");
    EXPECT_EQ(proc_stat_field(pid, 5), child.id());  // process group
    EXPECT_EQ(proc_stat_field(pid, 4), std::to_string(getpid()));
  }
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);  // gone, not a zombie
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(proc_stat_field(pid, 3), "");
}

TEST(ProcStatField, FieldsAfterTheName) {
  EXPECT_EQ(proc_stat_field(getpid(), 1), "");
  EXPECT_EQ(proc_stat_field(getpid(), 4), std::to_string(getppid()));
  EXPECT_EQ(proc_stat_field(getpid(), 1000), "");
  EXPECT_EQ(proc_stat_field(static_cast<pid_t>(std::stol(std::string(kNoSuchPid))), 3), "");
}

TEST(CommandPath, OnlyTheFixtureCommands) {
  CommandPath path;
  auto r = run_path("/bin/sh",
                    path.options({"-c", "sh0 -c 'echo \"$0\"'; ls; echo $?; " + shell_sigpipe_state()}));
  // sh0 is found, while ls is not, for which a shell gives 127.
  EXPECT_EQ(r.out, "sh0\n127\nSIGPIPE default\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
