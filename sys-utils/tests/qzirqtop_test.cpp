// End-to-end tests of irqtop. /proc/interrupts is a file of the test bound
// over that one file, so it can be rewritten between frames; the full-screen
// mode runs only on the library's pseudo-terminal session.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/testing/pty.hpp"

namespace {

namespace ft = fenko::testing;

constexpr std::string_view kProgram = "qzirqtop";
// Switches to the alternate screen and hides the cursor. It is expected once, before the first
// frame; later frames come without it.
const std::string kSetup = "\x1b[?1049h\x1b[?25l";
// Undoes kSetup, so the user's screen and cursor come back on exit.
const std::string kLeave = "\x1b[?1049l\x1b[?25h";
// The titles stand over the columns that row() builds, 6, 14 and 8 characters wide and aligned
// right. Change both together.
const std::string kHeader = "   IRQ           TOTAL    RATE/s  NAME";
// The parentheses matter: with braces the string would hold two characters, code 60 and '-'.
const std::string kRule(60, '-');

// Text as wide as the column or wider is returned whole. Testing this first also keeps the
// unsigned subtraction from wrapping round.
std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One line of the table: identifier, total, rate ("-" in once mode), name.
std::string row(const std::string& irq, std::uint64_t total, const std::string& rate,
                const std::string& name) {
  // The name is neither padded nor trimmed, so a row without a name ends in two blanks.
  return right(irq, 6) + "  " + right(std::to_string(total), 14) + "  " + right(rate, 8) + "  " + name;
}

// A full-screen frame: every line but the footer ends with "\r\n".
std::string frame(const std::vector<std::string>& rows, const std::string& sort,
                  const std::string& delay = "100") {
  // Each frame clears the screen and moves the cursor home, so it does not depend on what was
  // drawn before.
  std::string f = "\x1b[2J\x1b[1;1H" + kHeader + "\r\n" + kRule + "\r\n";
  for (const auto& r : rows) f += r + "\r\n";
  // The sort order is the last text of a frame. The tests wait for it with read_until, and take()
  // then holds the whole frame.
  return f + "\r\n[q]uit  [s]ort toggle  delay=" + delay + "s  sort=" + sort;
}

// /proc/interrupts with `count` lines: line i has the total i and the name "dev{i}".
std::string table(int count, int base = 0) {
  std::string t = "           CPU0       CPU1\n";
  for (int i = 0; i < count; ++i)
    t += right(std::to_string(i), 3) + ": " + std::to_string(base + i) + " 0 dev" + std::to_string(i) + "\n";
  return t;
}

std::vector<std::string> rows_in_order(int first, int last, int step, int base = 0) {
  std::vector<std::string> rows;
  // `last` is included and the step may be negative: (24, 5, -1) gives the 20 rows from 24 down to
  // 5. The steps must land exactly on `last`, or the loop runs past its end.
  for (int i = first; i != last + step; i += step)
    rows.push_back(
        row(std::to_string(i), static_cast<std::uint64_t>(base + i), "0", "dev" + std::to_string(i)));
  return rows;
}

// A session of irqtop over the table in `dir`.
struct Screen {
  ft::TempDir dir;
  std::string interrupts;
  ft::RunOptions options;

  // A delay of 100 seconds keeps the timer out of the tests: a further frame comes from a key or a
  // resize.
  explicit Screen(const std::string& content, unsigned short rows = 24,
                  std::vector<std::string> args = {"-d", "100"}) {
    interrupts = dir.write("interrupts", content);
    options.args = std::move(args);
    options.rows = rows;
    options.binds["/proc/interrupts"] = interrupts;
  }
  // The running program sees the change just when the same file is written in place. A bind mount
  // stays with the file it was made from, and a new file under the old name would go unseen.
  void rewrite(const std::string& content) const { dir.write("interrupts", content); }
};

// Compares the whole struct, so modes, control characters and speeds must all be restored.
bool same_settings(const termios& a, const termios& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Irqtop, FramesKeysAndLeaving) {
  skip_unless_root();
  Screen screen(table(25));
  ft::PtySession s(ft::bin_path(kProgram), screen.options);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  // 24 rows: 20 data rows; the first frame's rates are all 0.
  EXPECT_EQ(s.take(), kSetup + frame(rows_in_order(0, 19, 1), "irq-order"));
  s.write("s");
  ASSERT_TRUE(s.read_until("sort=count"));
  EXPECT_EQ(s.take(), frame(rows_in_order(24, 5, -1), "count"));
  // Keys without a function still redraw, with the order unchanged. The three bytes of the up
  // arrow must give one frame, not three.
  for (const std::string key : {"C", "\x1b[A", "x"}) {
    SCOPED_TRACE(key);
    s.write(key);
    ASSERT_TRUE(s.read_until("sort=count"));
    EXPECT_EQ(s.take(), frame(rows_in_order(24, 5, -1), "count"));
  }
  s.write("S");
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  EXPECT_EQ(s.take(), frame(rows_in_order(0, 19, 1), "irq-order"));
  s.write("q");
  const ft::RunResult r = s.wait();
  // The frames were taken already, so what is left of the output is the leaving sequence alone.
  ft::expect_result(r, kLeave, "", 0);
  EXPECT_TRUE(same_settings(s.settings(), s.initial_settings()));
}

TEST(Irqtop, QuitKeys) {
  skip_unless_root();
  // Ctrl-C, "\x03", must end the program like q, with status 0 and a restored terminal, not kill
  // it by a signal. In "qs" the s after the q must draw no further frame.
  for (const std::string key : {"q", "Q", "\x03", "qs"}) {
    SCOPED_TRACE(key);
    Screen screen(table(2));
    ft::PtySession s(ft::bin_path(kProgram), screen.options);
    ASSERT_TRUE(s.read_until("sort=irq-order"));
    s.take();
    s.write(key);
    const ft::RunResult r = s.wait();
    ft::expect_result(r, kLeave, "", 0);
    EXPECT_TRUE(same_settings(s.settings(), s.initial_settings()));
  }
}

TEST(Irqtop, ScreenHeights) {
  skip_unless_root();
  struct Case {
    unsigned short rows;
    int shown;
  };
  // The header, rule, blank line and footer take four lines. Five rows leave one for data, four
  // leave none, and one must not wrap below zero. With 30 rows there is space for 26, but the
  // table has just three.
  for (const Case c : {Case{5, 1}, Case{4, 0}, Case{1, 0}, Case{30, 3}}) {
    SCOPED_TRACE(c.rows);
    Screen screen(table(3), c.rows);
    ft::PtySession s(ft::bin_path(kProgram), screen.options);
    ASSERT_TRUE(s.read_until("sort=irq-order"));
    EXPECT_EQ(s.take(),
              kSetup + frame(c.shown == 0 ? std::vector<std::string>{} : rows_in_order(0, c.shown - 1, 1),
                             "irq-order"));
    s.write("q");
    EXPECT_EQ(s.wait().status, 0);
  }
}

TEST(Irqtop, ResizeRedrawsAtOnce) {
  skip_unless_root();
  Screen screen(table(25));
  ft::PtySession s(ft::bin_path(kProgram), screen.options);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  s.take();
  // Six rows minus the four fixed lines leave two for data. The redraw has to come from the
  // resize, as the next timed frame is 100 seconds away.
  s.resize(6, 80);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  EXPECT_EQ(s.take(), frame(rows_in_order(0, 1, 1), "irq-order"));
  s.write("q");
  EXPECT_EQ(s.wait().status, 0);
}

TEST(Irqtop, RatesOfCountersThatWentDownOrAreNew) {
  skip_unless_root();
  Screen screen(table(2, 1000));
  ft::PtySession s(ft::bin_path(kProgram), screen.options);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  s.take();
  screen.rewrite(table(3, 10));
  s.write("x");
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  EXPECT_EQ(s.take(), frame(rows_in_order(0, 2, 1, 10), "irq-order"));
  s.write("q");
  EXPECT_EQ(s.wait().status, 0);
}

TEST(Irqtop, AnUnreadableTableShowsNoRows) {
  skip_unless_root();
  // One byte that is not UTF-8 drops all rows, but the frame is still drawn. No arguments are
  // passed, so the footer shows the default delay of 3 seconds.
  Screen screen("CPU0\n0: 1 \xff\n", 24, {});
  ft::PtySession s(ft::bin_path(kProgram), screen.options);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  EXPECT_EQ(s.take(), kSetup + frame({}, "irq-order", "3"));
  s.write("q");
  EXPECT_EQ(s.wait().status, 0);
}

TEST(Irqtop, HangUpIsAFailedRead) {
  skip_unless_root();
  Screen screen(table(2));
  ft::PtySession s(ft::bin_path(kProgram), screen.options, false);
  ASSERT_TRUE(s.read_until("sort=irq-order"));
  // Losing the terminal must end the program with the system's error and status 1, unlike a quit
  // by key.
  s.close_master();
  const ft::RunResult r = s.wait();
  EXPECT_EQ(r.err, "irqtop: Input/output error (os error 5)\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Irqtop, OutputWithoutReader) {
  skip_unless_root();
  Screen screen(table(2));
  // Writing to a pipe without a reader must come back as an error. That needs SIGPIPE not to end
  // the process, which would leave no message and no status 1.
  screen.options.stdout_reader_gone = true;
  ft::PtySession s(ft::bin_path(kProgram), screen.options);
  const ft::RunResult r = s.wait();
  EXPECT_EQ(r.err, "irqtop: Broken pipe (os error 32)\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Irqtop, StandardInputNotATerminal) {
  // Nothing is bound, so root is not needed. The empty stdout shows that the terminal is checked
  // before any screen sequence is written.
  const ft::RunResult r = ft::run(kProgram, ft::RunOptions{});
  ft::expect_result(r, "", "irqtop: Inappropriate ioctl for device (os error 25)\n", 1);
}

TEST(Irqtop, Once) {
  skip_unless_root();
  ft::RunOptions o;
  o.files["/proc/interrupts"] =
      "  CPU0 CPU1\n  0: 5 1 IO-APIC 2-edge timer\nNMI: 9 0 Non-maskable\n  7: 6\n LOC: 1 2\n";
  const std::string head = kHeader + "\n" + kRule + "\n";
  const std::string timer = row("0", 6, "-", "IO-APIC 2-edge timer") + "\n";
  const std::string nmi = row("NMI", 9, "-", "Non-maskable") + "\n";
  const std::string seven = row("7", 6, "-", "") + "\n";
  const std::string loc = row("LOC", 3, "-", "") + "\n";
  ft::expect_cases(
      kProgram,
      {
          {"file order", {"--once"}, head + timer + nmi + seven + loc, "", 0},
          {"sorted, ties kept", {"-o", "-s"}, head + nmi + timer + seven + loc, "", 0},
          {"the delay has no effect", {"-o", "-d", "0"}, head + timer + nmi + seven + loc, "", 0},
      },
      o);
  o.files["/proc/interrupts"] = table(40);
  o.args = {"-o"};
  const ft::RunResult r = ft::run(kProgram, o);
  // Once mode has no height limit: 40 rows plus the header and the rule.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 42);
}

TEST(Irqtop, UsageErrors) {
  // The first element names its type because the compiler cannot deduce one from bare braces.
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit delay can hold.
  for (std::vector<std::string> args : {std::vector<std::string>{"-d", "-1"},
                                        {"-d", "1.5"},
                                        {"-d", "x"},
                                        {"--delay=18446744073709551616"},
                                        {"extra"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ft::expect_usage_error(ft::run(kProgram, args));
  }
}

}  // namespace
