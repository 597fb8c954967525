// End-to-end tests of dmesg. Every run has a fence rule for the kernel log
// call, so no call of any action reaches the kernel: the buffer the program
// reads is the rule's reply, and a clear request is only recorded.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/time.hpp"

namespace {

using fenko::testing::FenceRule;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;

constexpr std::string_view kProgram = "qzdmesg";
// Actions of the syslog call, compared with args[0] of each recorded call: 3 reads the whole
// buffer, 5 clears it.
constexpr int kReadAll = 3;
constexpr int kClear = 5;
// The day is padded to two places, hence the two blanks before the 1.
const std::string kEpoch = "[Thu Jan  1 00:00:00 1970]";

// The kernel answers the read with `log`; /proc/uptime says 1e12 seconds, so
// every stamp lies before 1970 and shows the first second of 1970 in UTC.
RunOptions kernel(const std::string& log, std::vector<std::string> args = {}) {
  RunOptions o;
  o.args = std::move(args);
  // A fixed locale and time zone, so that the dates read the same on every machine.
  o.env = std::vector<std::string>{"PATH=/nonexistent", "LC_ALL=C", "TZ=UTC"};
  o.files["/proc/uptime"] = "1e12 1\n";
  // Argument 1, counting from 0, is the caller's buffer; the rule puts `log` there.
  o.fence = {FenceRule{.syscall = "syslog", .error = 0, .buffer_arg = 1, .reply = log}};
  return o;
}

// The kernel refuses (EPERM); /var/log holds `entries`.
RunOptions refused(std::map<std::string, std::string> entries, std::vector<std::string> args = {}) {
  // Keeps the environment and the uptime of kernel() and replaces only its rule, so the two kinds
  // of run differ in the answer to the call and in /var/log.
  RunOptions o = kernel("", std::move(args));
  o.fence = {FenceRule{.syscall = "syslog", .error = EPERM}};
  o.trees["/var/log"] = std::move(entries);
  return o;
}

// Checks prefix removal, filters and dates on a buffer that is read successfully. A filter applies
// only to lines with a valid <number> prefix; the others always pass.
TEST(Dmesg, KernelLines) {
  skip_unless_root();
  // A prefix is facility * 8 + level: 3 is kern.err, 8 is user level 0, and 72 is facility 9 level
  // 0. 200 is facility 25 level 0, and 25 counts as 9 because only the remainder by 16 is
  // compared.
  const std::string mixed = "<3>a\n<4>b\n<6>c\nplain\n<abc>x\n<12 no close\n\n<72>f9\n<200>f9b\n<8>user\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string log;
    std::string out;
  };
  // By the same remainder -f 16 means 0, kern, and <134>, facility 16 level 6, passes "kern" with
  // "info". A carriage return goes only together with a line end: "a\r\n" gives "a", but a final
  // "b\r" keeps it and gets a line end added. With -T a stamp that is no number, or whose date
  // cannot be formed, leaves the line as it was, blanks included.
  const std::vector<Case> cases = {
      {"the prefix alone is removed", {}, "<6>[    5.000000] hello\n", "[    5.000000] hello\n"},
      {"-T puts the date", {"-T"}, "<6>[    5.000000]   hello\n", kEpoch + " hello\n"},
      {"-H is -T", {"-H"}, "<6>[5.0] hello\n", kEpoch + " hello\n"},
      {"-l err,warn", {"-l", "err,warn"}, mixed, "a\nb\nplain\n<abc>x\n<12 no close\n\n"},
      {"-l ERR is an empty filter", {"-l", "ERR"}, mixed, "plain\n<abc>x\n<12 no close\n\n"},
      {"-l with an unknown word", {"--level=bogus"}, mixed, "plain\n<abc>x\n<12 no close\n\n"},
      {"-l 8 selects nothing", {"-l", "8"}, mixed, "plain\n<abc>x\n<12 no close\n\n"},
      {"-f 16 is kern", {"-f", "16"}, mixed, "a\nb\nc\nplain\n<abc>x\n<12 no close\n\n"},
      {"-f 9", {"-f", "9"}, mixed, "plain\n<abc>x\n<12 no close\n\nf9\nf9b\n"},
      {"-f user -l 0", {"-f", "user", "-l", "0"}, mixed, "plain\n<abc>x\n<12 no close\n\nuser\n"},
      {"priority 134", {"-f", "kern", "-l", "info"}, "<134>k\n<135>d\n", "k\n"},
      {"carriage returns and a last line without line end", {}, "<6>a\r\n<6>b", "a\nb\n"},
      {"a last line keeps its carriage return", {}, "a\nb\r", "a\nb\r\n"},
      {"invalid UTF-8 becomes U+FFFD", {}, "<6>a\xff\xc3 b\n", "a\xef\xbf\xbd\xef\xbf\xbd b\n"},
      {"an empty buffer", {}, "", ""},
      {"-T: nan", {"-T"}, "<6>[nan] x\n", kEpoch + " x\n"},
      {"-T: nothing after the stamp", {"-T"}, "<6>[1.0]\n", kEpoch + " \n"},
      {"-T: blanks around", {"-T"}, "<6>  [ 1.0 ]   msg\n", kEpoch + " msg\n"},
      {"-T: not a number", {"-T"}, "<6>[abc] x\n<6>[] y\n", "[abc] x\n[] y\n"},
      {"-T: no stamp keeps leading blanks", {"-T"}, "<6>  no stamp\n", "  no stamp\n"},
      {"-T: a line without prefix", {"-T"}, "[1.0] raw\n", kEpoch + " raw\n"},
      {"-T: a date that cannot be formed keeps the line",
       {"-T"},
       "<6>[1e300]  big\n<6>[1] next\n",
       "[1e300]  big\n" + kEpoch + " next\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = fenko::testing::run(kProgram, kernel(c.log, c.args));
    fenko::testing::expect_result(r, c.out, "", 0);
    // Exactly one call per run: the whole buffer is fetched at once, into 1048576 bytes (1 MiB),
    // with no call beforehand to ask for its size.
    ASSERT_EQ(r.fenced.size(), 1u);
    EXPECT_EQ(r.fenced[0].args[0], kReadAll);
    EXPECT_EQ(r.fenced[0].args[2], 1048576u);
  }
}

// The other dates all show the first second of 1970, so this is the test that ties a stamp to the
// real clock.
TEST(Dmesg, DateOfNow) {
  skip_unless_root();
  // An uptime of 0: the stamp of one second is one second from now.
  RunOptions o = kernel("<6>[1.0] now\n", {"-T"});
  o.files["/proc/uptime"] = "0 0\n";
  const std::int64_t before = fenko::wall_clock_now().seconds;
  const RunResult r = fenko::testing::run(kProgram, o);
  const std::int64_t after = fenko::wall_clock_now().seconds;
  std::vector<std::string> allowed;
  // The program reads the clock somewhere between `before` and `after`, and the stamp adds one
  // second. With both at 100 the seconds 100 to 102 are allowed and 101 is expected; the spare
  // second covers rounding.
  for (std::int64_t s = before; s <= after + 2; ++s) {
    auto t = fenko::utc_time(s);
    ASSERT_TRUE(t.has_value());
    allowed.push_back(fenko::format_time(*t, "[%a %b %e %T %Y] now\n"));
  }
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), r.out), allowed.end()) << r.out;
  EXPECT_EQ(r.status, 0);
}

// With -C the display options have no effect: the one call is the clear, with no buffer and size
// 0, and nothing is read or printed.
TEST(Dmesg, ClearOnlyClears) {
  skip_unless_root();
  RunOptions o = kernel("", {"-C", "-T", "-l", "err"});
  o.fence = {FenceRule{.syscall = "syslog", .error = 0}};
  const RunResult r = fenko::testing::run(kProgram, o);
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].args[0], kClear);
  EXPECT_EQ(r.fenced[0].args[1], 0u);
  EXPECT_EQ(r.fenced[0].args[2], 0u);
}

// When the kernel refuses the read, /var/log/dmesg is used and filtered in the same way. Clearing
// has no such substitute.
TEST(Dmesg, Refusals) {
  skip_unless_root();
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> var_log;
    std::string out;
    std::string err;
    int status;
  };
  // The error shown depends on how the file fails: a missing file gives its own ENOENT, whereas a
  // file that is not UTF-8 gives the kernel's EPERM. In the first case <3> is err and stays, <6>
  // is dropped.
  const std::vector<Case> cases = {
      {"the file stands in", {"-l", "err"}, {{"dmesg", "<3>from file\n<6>dropped\n"}}, "from file\n", "", 0},
      {"no file",
       {},
       {},
       "",
       "dmesg: read kernel buffer failed: No such file or directory (os error 2)\n",
       1},
      {"a file that is not UTF-8",
       {},
       {{"dmesg", "<6>a\xff\n"}},
       "",
       "dmesg: read kernel buffer failed: Operation not permitted (os error 1)\n",
       1},
      {"clearing refused", {"-C"}, {}, "", "dmesg: klogctl: Operation not permitted (os error 1)\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = fenko::testing::run(kProgram, refused(c.var_log, c.args));
    fenko::testing::expect_result(r, c.out, c.err, c.status);
  }
}

// A reader that has gone away is not reported and does not change the status.
TEST(Dmesg, OutputToAPipeWithoutReader) {
  skip_unless_root();
  RunOptions o = kernel("<6>a\n<6>b\n");
  o.stdout_reader_gone = true;
  const RunResult r = fenko::testing::run(kProgram, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Dmesg, UsageErrors) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"extra"}, {"-l"}, {"-f", "\xff"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunOptions o;
    o.args = args;
    // The rule is here although a usage error should make no call: if the arguments were accepted,
    // the real kernel log would still not be reached.
    o.fence = {FenceRule{.syscall = "syslog", .error = EPERM}};
    fenko::testing::expect_usage_error(fenko::testing::run(kProgram, o));
  }
}

}  // namespace
