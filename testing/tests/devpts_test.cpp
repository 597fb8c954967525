// Runs with a devpts instance of their own: only the test's terminals exist
// there, with the owners and modes the test gave, and what the program
// writes to them comes back in the result.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fenko/testing/expect.hpp"
#include "fenko/testing/pty.hpp"
#include "fenko/testing/run.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

// Builds the options for a run with its own devpts; the tests add terminals to them and run the
// probe inside. The probe lists the terminals it finds and writes "to N" to each, so its stdout
// shows modes, owners and write results, while r.terminals holds what arrived at each terminal and
// its final state. Terminals are numbered in the order given, but a run that has a terminal of its
// own gives that one number 0 and moves the others up by one.
ft::RunOptions devpts_run(std::vector<std::string> args) {
  ft::RunOptions o;
  o.args = std::move(args);
  o.private_devpts = true;
  return o;
}

TEST(PrivateDevpts, OnlyTheTerminalsOfTheTest) {
  skip_unless_root();
  ft::RunOptions o = devpts_run({"pts"});
  // The first terminal takes the defaults, which show up below as mode 620 with owner and group 0.
  // A write of "to 0\n" returns 5, its length, while the stopped terminal answers EAGAIN.
  o.terminals = {{}, {.owner = 1000, .group = 5, .mode = 0600}, {.stopped = true}};
  const ft::RunResult r = ft::run_path(probe_path(), o);
  EXPECT_EQ(r.out,
            "0 620 0 0\n1 600 1000 5\n2 620 0 0\nptmx 666 0 0\n"
            "0: 5\n1: 5\n2: -1 EAGAIN\n");
  EXPECT_EQ(r.status, 0);
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(r.terminals.size(), 3u);
  EXPECT_EQ(r.terminals[0].name, "/dev/pts/0");
  EXPECT_EQ(r.terminals[0].output, "to 0\n");  // raw: no carriage return added
  EXPECT_EQ(r.terminals[1].output, "to 1\n");
  EXPECT_EQ(r.terminals[1].owner, 1000u);
  EXPECT_EQ(r.terminals[1].group, 5u);
  EXPECT_EQ(r.terminals[1].mode, 0600u);
  EXPECT_EQ(r.terminals[2].output, "");  // stopped
}

TEST(PrivateDevpts, ModesHoldForAnUnprivilegedProgram) {
  skip_unless_root();
  ft::RunOptions o = devpts_run({"pts"});
  // One terminal for each outcome once privileges are dropped: the first belongs to root and
  // refuses the write, the second belongs to uid 65534, and the third lets others write through
  // mode 0622.
  o.terminals = {{.mode = 0600}, {.owner = 65534, .mode = 0600}, {.mode = 0622}};
  o.drop_privileges = true;
  const ft::RunResult r = ft::run_path(probe_path(), o);
  EXPECT_EQ(r.out,
            "0 600 0 0\n1 600 65534 0\n2 622 0 0\nptmx 666 0 0\n"
            "0: -1 EACCES\n1: 5\n2: 5\n");
  ASSERT_EQ(r.terminals.size(), 3u);
  EXPECT_EQ(r.terminals[0].output, "");
  EXPECT_EQ(r.terminals[1].output, "to 1\n");
  EXPECT_EQ(r.terminals[2].output, "to 2\n");
}

TEST(PrivateDevpts, StandardInputTerminalAndItsModeAtTheEnd) {
  skip_unless_root();
  // The second argument is the mode the probe sets on its standard input, which is why terminal 1
  // ends at 0600 after starting at 0620.
  ft::RunOptions o = devpts_run({"stdin-tty", "600"});
  o.terminals = {{}, {.mode = 0620}};
  o.stdin_terminal = 1;
  const ft::RunResult r = ft::run_path(probe_path(), o);
  EXPECT_EQ(r.out, "/dev/pts/1\n0\n");
  ASSERT_EQ(r.terminals.size(), 2u);
  EXPECT_EQ(r.terminals[1].name, "/dev/pts/1");
  EXPECT_EQ(r.terminals[1].mode, 0600u);
  // The terminal that was not standard input keeps its mode.
  EXPECT_EQ(r.terminals[0].mode, 0620u);
}

TEST(PrivateDevpts, TheRunsOwnTerminalComesFirst) {
  skip_unless_root();
  ft::RunOptions o = devpts_run({"pts"});
  o.pty = true;
  o.terminals = {{.mode = 0600}};
  const ft::RunResult r = ft::run_path(probe_path(), o);
  // Output on the run's own terminal is cooked.
  EXPECT_EQ(r.out, "0 620 0 0\r\n1 600 0 0\r\nptmx 666 0 0\r\nto 0\r\n0: 5\r\n1: 5\r\n");
  // The run's own terminal is not listed here; its "to 0" line is part of r.out, and entry 0 is
  // /dev/pts/1.
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].name, "/dev/pts/1");
  EXPECT_EQ(r.terminals[0].output, "to 1\n");
}

TEST(PrivateDevpts, SessionOnAPrivateTerminal) {
  skip_unless_root();
  ft::RunOptions o = devpts_run({"tty"});
  o.rows = 30;
  o.cols = 100;
  o.terminals = {{}};
  ft::PtySession s(probe_path(), o);
  // Waiting for the end of the line makes sure that take() gets all of it.
  ASSERT_TRUE(s.read_until("leader=yes\r\n"));
  // Standard error stays a pipe of its own.
  EXPECT_EQ(s.take(), "tty=110 size=30x100 ctty=yes leader=yes\r\n");
  s.write("hello\n");
  const ft::RunResult r = s.wait();
  // take() has already removed the first line, so only the terminal's echo of the input and the
  // program's answer are left.
  EXPECT_EQ(r.out, "hello\r\ngot hello\r\n");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].name, "/dev/pts/1");
}

TEST(PrivateDevpts, WrongUse) {
  ft::RunOptions without = devpts_run({"pts"});
  without.private_devpts = false;
  without.terminals = {{}};
  EXPECT_THROW(ft::run_path(probe_path(), without), std::invalid_argument);
  ft::RunOptions no_such = devpts_run({"pts"});
  no_such.terminals = {{}};
  // There is one terminal, so 0 is the only valid index and 1 is refused.
  no_such.stdin_terminal = 1;
  EXPECT_THROW(ft::run_path(probe_path(), no_such), std::invalid_argument);
  ft::RunOptions two_inputs = no_such;
  // The index is made valid again, which leaves the second source of standard input as the reason
  // for the refusal.
  two_inputs.stdin_terminal = 0;
  two_inputs.stdin_file = "/dev/null";
  EXPECT_THROW(ft::run_path(probe_path(), two_inputs), std::invalid_argument);
}

}  // namespace
