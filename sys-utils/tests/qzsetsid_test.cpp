/*
 * Runs qzsetsid with a shell command that prints its own process, group, session and terminal
 * numbers, and parses them to see where the command ended up. Started as a plain child it must
 * lead a new session; started as a process-group leader it must stay in the old one, because
 * setsid() fails for a leader. The last test checks argument 0 and the failure messages.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;

const std::string kSetsid = fenko::testing::bin_path("qzsetsid");
// The command's process ID, process group, session and terminal (tty_nr).
const std::string kShowSession =
    "read -r pid comm state ppid pgrp sid tty rest </proc/self/stat; echo $pid $pgrp $sid $tty";

// With empty output pid, pgrp and sid stay equal at 0, so the -1 is what makes the terminal check
// fail.
struct Session {
  long pid = 0, pgrp = 0, sid = 0, tty = -1;
};
// Reads only the first four numbers, so a status line after them does no harm.
Session session_of(const std::string& line) {
  Session s;
  std::istringstream in(line);
  in >> s.pid >> s.pgrp >> s.sid >> s.tty;
  return s;
}

TEST(Setsid, NewSessionFromAPlainChild) {
  CommandPath path;
  // The shell starts setsid as a child that leads no process group.
  const auto r = fenko::testing::run_path(
      "/bin/sh", path.options({"-c", kSetsid + " -- sh0 -c '" + kShowSession + "'; echo status $?"}));
  const Session s = session_of(r.out);
  EXPECT_EQ(s.sid, s.pid) << r.out;
  EXPECT_EQ(s.pgrp, s.pid);
  // 0 means no controlling terminal, which is how a new session begins.
  EXPECT_EQ(s.tty, 0);
  EXPECT_NE(r.out.find("status 0\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(Setsid, ProcessGroupLeaderStaysInItsSession) {
  CommandPath path;
  // The harness starts every program as a process-group leader.
  for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"-f", "-w", "-c"}}) {
    std::vector<std::string> args = flags;
    args.insert(args.end(), {"--", "sh0", "-c", kShowSession + "; exit 4"});
    const auto r = fenko::testing::run("qzsetsid", path.options(args));
    const Session s = session_of(r.out);
    EXPECT_EQ(s.pgrp, s.pid) << r.out;
    EXPECT_NE(s.sid, s.pid);
    EXPECT_EQ(r.err, "");
    // The command's own exit status comes through, with and without the flags.
    EXPECT_EQ(r.status, 4);
  }
}

TEST(Setsid, CommandsAndFailures) {
  CommandPath path;
  fenko::testing::expect_cases(
      "qzsetsid",
      {
          {"argument 0 as given, SIGPIPE at its default",
           {"--", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"no command", {}, "", "setsid: no command specified\n", 1},
          {"no command with the flags", {"-f", "-w", "-c"}, "", "setsid: no command specified\n", 1},
          {"not found", {"nosuch", "x"}, "", "setsid: nosuch: No such file or directory (os error 2)\n", 1},
          {"not executable", {"plain"}, "", "setsid: plain: Permission denied (os error 13)\n", 1},
      },
      path.options());
}

}  // namespace
