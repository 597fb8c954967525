// mcookie: the cookie's form, the verbose lines, "-f" never opened, a random
// source that cannot be read, and a failed write that is ignored.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::expect_result;
using fenko::testing::RunOptions;

// The cookie of a run: 32 hexadecimal digits and a newline, nothing else.
std::string cookie_of(const fenko::testing::RunResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 33u);
  // The first character that is not a lower-case hexadecimal digit must be at index 32, so indexes
  // 0 to 31 are digits and the newline is the 33rd character.
  EXPECT_EQ(r.out.find_first_not_of("0123456789abcdef"), 32u);
  EXPECT_EQ(r.out.back(), '\n');
  return r.out;
}

TEST(Mcookie, TwoRunsDiffer) {
  const auto a = fenko::testing::run("qzmcookie", std::vector<std::string>{});
  const auto b = fenko::testing::run("qzmcookie", std::vector<std::string>{});
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(b.err, "");
  // 32 hexadecimal digits are 128 bits, so two random cookies being equal by chance can be ruled
  // out in practice.
  EXPECT_NE(cookie_of(a), cookie_of(b));
}

TEST(Mcookie, VerboseLinesAndTheFileNeverOpened) {
  struct VerboseCase {
    std::vector<std::string> args;
    std::string err;
  };
  // The line about additional input is expected for a path that does not exist, and it follows the
  // urandom line wherever "-v" stands. Without "-v" even a missing file gives no message.
  const std::vector<VerboseCase> cases = {
      {{"-v"}, "Got 128 bytes from /dev/urandom\n"},
      {{"--verbose"}, "Got 128 bytes from /dev/urandom\n"},
      {{"-v", "-f", "/nonexistent/seed file"},
       "Got 128 bytes from /dev/urandom\nGot additional input from /nonexistent/seed file\n"},
      {{"--file", "./relative", "-v"},
       "Got 128 bytes from /dev/urandom\nGot additional input from ./relative\n"},
      {{"-f", "/nonexistent"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto r = fenko::testing::run("qzmcookie", c.args);
    // Called for its checks of the form; the cookie itself differs from run to run.
    cookie_of(r);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Mcookie, RandomSourceUnreadable) {
  RunOptions o;
  o.args = {"-v"};
  // getrandom is made to fail with ENOSYS, which is error 38. Even with "-v" the run then expects
  // no "Got" line and no cookie, just the message and status 1.
  o.fence = {{.syscall = "getrandom", .error = ENOSYS}};
  expect_result(fenko::testing::run("qzmcookie", o), "", "mcookie: Function not implemented (os error 38)\n",
                1);
}

TEST(Mcookie, FailedWriteIgnored) {
  RunOptions o;
  o.stdout_reader_gone = true;
  expect_result(fenko::testing::run("qzmcookie", o), "", "", 0);
  // Reset so that the second run meets one fault alone, a closed descriptor in place of a pipe
  // without a reader.
  o.stdout_reader_gone = false;
  o.stdout_closed = true;
  expect_result(fenko::testing::run("qzmcookie", o), "", "", 0);
}

TEST(Mcookie, UsageErrors) {
  // A missing value, an unknown option, an operand and a repeated flag are each refused.
  fenko::testing::expect_usage_errors("qzmcookie", {{"-f"}, {"-x"}, {"x"}, {"-v", "-v"}});
}

TEST(Mcookie, Help) {
  fenko::testing::expect_help("qzmcookie",
                              "Generate magic cookies for xauth\n\n"
                              "Usage: qzmcookie [OPTIONS]\n\n"
                              "Options:\n"
                              "  -v, --verbose      Be verbose\n"
                              "  -f, --file <FILE>  Use file as additional source of randomness\n"
                              "  -h, --help         Print help\n");
}

}  // namespace
