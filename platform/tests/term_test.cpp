/*
 * Tests raw mode, the row count and the event source on real pseudo-terminals. Pty opens a master
 * and slave pair, and in_child forks, puts the chosen descriptors on 0 and 1 and runs a body
 * there. Bodies return their findings as text through a separate pipe, because a failed assertion
 * in the child would not count in the parent. The parent compares that text, and for raw mode also
 * the terminal settings before and after.
 */
#include "fenko/term.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// A pseudo-terminal pair of the given size; the slave is not anyone's
// controlling terminal.
struct Pty {
  // -1 means not open, and the destructor skips it. A test that closes an end itself must set this
  // back to -1, or the number is closed twice.
  int master = -1;
  int slave = -1;
  explicit Pty(unsigned short rows = 24) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    // The slave can be opened only after access is granted and the lock is removed, so these two
    // calls come before ptsname and open.
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
    // The size is set on the master but belongs to the pair, so a query on the slave sees the same
    // rows.
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = 80;
    EXPECT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

// Runs `body` in a child whose standard input and output are `in` and `out`;
// returns the text the body produced (through a pipe of its own). `parent`
// runs in the test process right after the fork.
std::string in_child(int in, int out, const std::function<std::string()>& body,
                     const std::function<void()>& parent = {}) {
  // Descriptor 1 may be the terminal under test, so the result needs its own channel.
  int report[2];
  EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    const std::string text = body();
    (void)!::write(report[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(report[1]);
  if (parent) parent();
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  // Reading ends when the child exits and its end of the pipe closes, so this wait is short; it
  // confirms that the body ran to its end.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

// Turns a result into a short word that can be joined and compared; key bytes are included, so a
// "q" gives "input q".
std::string describe(const fenko::Result<fenko::term::Event>& e) {
  if (!e) return "error: " + e.error().text();
  switch (e->kind) {
    case fenko::term::Event::Kind::timeout:
      return "timeout";
    case fenko::term::Event::Kind::resize:
      return "resize";
    case fenko::term::Event::Kind::input:
      return "input " + e->bytes;
  }
  return "?";
}

TEST(Term, RawModeIsCfmakerawAndIsLeftAsItWas) {
  Pty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  const std::string text = in_child(pty.slave, pty.slave, [&] {
    auto saved = fenko::term::enter_raw_mode();
    if (!saved) return "enter: " + saved.error().text();
    termios raw{};
    ::tcgetattr(0, &raw);
    // The expected settings are derived from the saved ones with the C library's cfmakeraw, so the
    // check does not depend on how the terminal started out.
    termios expected = *saved;
    ::cfmakeraw(&expected);
    std::string r = raw.c_lflag == expected.c_lflag && raw.c_iflag == expected.c_iflag &&
                            raw.c_oflag == expected.c_oflag && raw.c_cflag == expected.c_cflag
                        ? "raw"
                        : "not raw";
    if (!fenko::term::leave_raw_mode(*saved)) r += " leave failed";
    return r;
  });
  EXPECT_EQ(text, "raw");
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  // Compares the whole structure, so a single flag or control character left changed by the child
  // is noticed.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// A pipe is not a terminal, so the settings call fails with ENOTTY, which is 25.
TEST(Term, RawModeWithoutATerminalIsAnError) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  const std::string text = in_child(p[0], p[1], [] {
    auto saved = fenko::term::enter_raw_mode();
    return saved ? std::string("raw") : saved.error().text();
  });
  EXPECT_EQ(text, "Inappropriate ioctl for device (os error 25)");
  ::close(p[0]);
  ::close(p[1]);
}

TEST(Term, RowsOfTheTerminalOr24) {
  // Five rows differ from the fallback of 24, so the two answers cannot be confused.
  Pty pty(5);
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  auto rows = [] { return std::to_string(fenko::term::terminal_rows()); };
  EXPECT_EQ(in_child(pty.slave, pty.slave, rows), "5");
  // Input is still the terminal here, yet 24 is expected: the row count comes from standard
  // output.
  EXPECT_EQ(in_child(pty.slave, p[1], rows), "24");
  ::close(p[0]);
  ::close(p[1]);
}

TEST(Term, EventsFromKeysTimeAndWindowChanges) {
  Pty pty;
  const std::string text = in_child(
      pty.slave, pty.slave,
      [&] {
        auto raw = fenko::term::enter_raw_mode();
        auto source = fenko::term::EventSource::open();
        if (!raw || !source) return std::string("set-up failed");
        // Nothing has been typed, and a wait of 0 returns at once with a timeout.
        std::string r = describe(source->wait(0)) + ";";
        (void)!::write(pty.master, "q", 1);
        r += describe(source->wait(30)) + ";";
        // Ready bytes beyond 64 wait for the next read.
        const std::string many(70, 'x');
        (void)!::write(pty.master, many.data(), many.size());
        // Of the 70 bytes ready, this wait delivers 64 and the next one the remaining 6, so none
        // are lost.
        auto first = source->wait(30);
        r += std::to_string(first ? first->bytes.size() : 0) + ";";
        auto second = source->wait(30);
        r += std::to_string(second ? second->bytes.size() : 0) + ";";
        ::kill(::getpid(), SIGWINCH);
        r += describe(source->wait(30)) + ";";
        // Shows that one signal gives one resize event: nothing is left over for a second wait.
        r += describe(source->wait(0)) + ";";
        ::close(pty.master);
        // With the last master closed the terminal has hung up, and the wait must give the read
        // error EIO instead of a timeout or empty input.
        r += describe(source->wait(30));
        return r;
      },
      [&] {
        // Only the child holds the master now: its close is the hang-up.
        ::close(pty.master);
        pty.master = -1;
      });
  EXPECT_EQ(text, "timeout;input q;64;6;resize;timeout;error: Input/output error (os error 5)");
}

}  // namespace
