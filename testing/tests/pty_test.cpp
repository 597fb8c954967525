// The interactive terminal session, driven against the library's probe.
#include "fenko/testing/pty.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "fenko/testing/expect.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

// The 30 by 100 size is what the expected "size=30x100" texts below rely on.
ft::RunOptions with_args(std::vector<std::string> args) {
  ft::RunOptions o;
  o.args = std::move(args);
  o.rows = 30;
  o.cols = 100;
  return o;
}

TEST(PtySession, ControllingTerminalReadAndWrite) {
  ft::PtySession s(probe_path(), with_args({"tty"}));
  // Standard error is a pipe of its own; the terminal starts cooked.
  ASSERT_TRUE(s.read_until("leader=yes\r\n"));
  // The digits stand for descriptors 0, 1 and 2, so 110 means that only standard error is not a
  // terminal. The terminal's output processing turns the probe's "\n" into "\r\n".
  EXPECT_EQ(s.take(), "tty=110 size=30x100 ctty=yes leader=yes\r\n");
  s.write("hello\n");
  ASSERT_TRUE(s.read_until("got hello\r\n"));
  // The first line is the terminal's echo of the input, the second the probe's answer. Text taken
  // earlier does not come back.
  EXPECT_EQ(s.take(), "hello\r\ngot hello\r\n");
  const ft::RunResult r = s.wait();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const termios after = s.settings();
  EXPECT_EQ(std::memcmp(&after, &s.initial_settings(), sizeof after), 0);
}

TEST(PtySession, WithoutControllingTerminal) {
  ft::PtySession s(probe_path(), with_args({"tty"}), false);
  ASSERT_TRUE(s.read_until("\r\n"));
  // The probe still leads its session; only the controlling terminal is absent.
  EXPECT_EQ(s.take(), "tty=110 size=30x100 ctty=no leader=yes\r\n");
  // The hang-up ends its read instead of a signal ending it.
  s.close_master();
  const ft::RunResult r = s.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0);
}

TEST(PtySession, StandardErrorAndStatus) {
  ft::PtySession s(probe_path(), with_args({"say", "out\n", "err\n"}));
  const ft::RunResult r = s.wait();
  // Only standard output passes through the terminal and gains a "\r"; the pipe leaves standard
  // error as written.
  EXPECT_EQ(r.out, "out\r\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.status, 0);
}

TEST(PtySession, PromptOnStandardErrorAndTheInterruptKey) {
  ft::PtySession said(probe_path(), with_args({"say", "out\n", "err\n"}));
  EXPECT_TRUE(said.read_err_until("err\n"));
  // Waiting for text on standard error does not consume it, so the result still holds it.
  EXPECT_EQ(said.wait().err, "err\n");

  ft::PtySession s(probe_path(), with_args({"tty"}));
  ASSERT_TRUE(s.read_until("leader=yes\r\n"));
  EXPECT_FALSE(s.read_err_until("never", std::chrono::milliseconds(50)));
  // The key becomes SIGINT only through a controlling terminal, so the test first waits for the
  // probe's report, which it prints once it is running there.
  s.write(ft::PtySession::kInterrupt);
  const ft::RunResult r = s.wait();
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.status, -1);
}

TEST(PtySession, ResizeSendsTheWindowChange) {
  ft::PtySession s(probe_path(), with_args({"winch"}));
  // By the time this line appears the probe has blocked SIGWINCH, so the resize cannot come too
  // early.
  ASSERT_TRUE(s.read_until("waiting\r\n"));
  s.take();
  s.resize(5, 40);
  ASSERT_TRUE(s.read_until("size=5x40\r\n"));
  EXPECT_EQ(s.wait().status, 0);
}

TEST(PtySession, ReadUntilGivesUpAtTheLimit) {
  ft::PtySession s(probe_path(), with_args({"hang"}));
  EXPECT_FALSE(s.read_until("never", std::chrono::milliseconds(100)));
  // The probe never exits by itself, so the limit runs out and the session kills it.
  const ft::RunResult r = s.wait(std::chrono::milliseconds(100));
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(PtySession, FixturesAndFence) {
  skip_unless_root();
  ft::RunOptions o = with_args({"read", "/proc/swaps"});
  o.files["/proc/swaps"] = "fixture\n";
  ft::PtySession s(probe_path(), o);
  EXPECT_EQ(s.wait().out, "fixture\r\n");

  o.args = {"syslog-read", "16"};
  // buffer_arg counts from zero: syslog takes a type, a buffer and a length, so 1 is the buffer.
  // With error 0 the call appears to succeed and returns the reply's length, which the probe
  // prints as 3 before the text.
  o.fence = {{.syscall = "syslog", .error = 0, .buffer_arg = 1, .reply = "log"}};
  ft::PtySession fenced(probe_path(), o);
  const ft::RunResult r = fenced.wait();
  EXPECT_EQ(r.out, "3\r\nlog");
  EXPECT_EQ(r.fenced.size(), 1u);
}

}  // namespace
