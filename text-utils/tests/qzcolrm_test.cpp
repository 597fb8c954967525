// colrm end to end: columns removed by character, read failures, and the
// quiet end on a failed write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;

// Feeds qzcolrm lines on standard input and checks which characters are left after removing the
// columns from FIRST to LAST, both included. Lines are handled as they come, so those before a
// read failure are already written when status 1 is given. A failed write ends with status 0 and
// no message.
TEST(Colrm, RemovesColumns) {
  struct Input {
    std::string name;
    std::vector<std::string> args;
    std::string in, out;
  };
  // FIRST alone cuts the rest of the line: 3 leaves "ab" of "abcdef". With 2 and 4, "bcd" goes and
  // "aef" stays. A LAST below FIRST removes nothing. A column is one code point, whatever its
  // width: in "e", U+0301, "x", column 2 is the accent alone. Emptied lines keep their line feed,
  // and trailing blanks stay.
  const std::vector<Input> inputs = {
      {"no arguments copy", {}, "ab  \r\ncd", "ab  \ncd\n"},
      {"first only", {"3"}, "abcdef\nab\n", "ab\nab\n"},
      {"first and last", {"2", "4"}, "abcdef\n", "aef\n"},
      {"first 1 empties", {"1"}, "abc\n\nxy\n", "\n\n\n"},
      {"first 0 acts as 1", {"0"}, "abc\n", "\n"},
      {"last 0 acts as 1", {"1", "0"}, "abc\n", "bc\n"},
      {"last below first", {"4", "2"}, "abcdef\n", "abcdef\n"},
      {"first beyond the line", {"9"}, "abc\n", "abc\n"},
      {"last beyond the line", {"2", "99"}, "abcdef\n", "a\n"},
      {"tab and multi-byte count one", {"2", "3"}, "a\t\u20acb\n", "ab\n"},
      {"combining mark counts one", {"2", "2"}, "e\u0301x\n", "ex\n"},
      {"plus sign", {"+2"}, "abc\n", "a\n"},
      {"largest word", {"18446744073709551615"}, "abc\n", "abc\n"},
      {"empty line", {"2"}, "\n", "\n"},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.args = i.args;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzcolrm", o), i.out, "", 0);
  }
}

TEST(Colrm, Failures) {
  RunOptions o;
  o.args = {"2"};
  // With FIRST 2, "abc" becomes "a" and is written before the bad line is met; "xyz" is never
  // reached.
  o.stdin_data = "abc\n\xff\nxyz\n";
  fenko::testing::expect_result(fenko::testing::run("qzcolrm", o), "a\n",
                                "colrm: stream did not contain valid UTF-8\n", 1);

  o.stdin_data = "abc\n";
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzcolrm", o), "", "", 0);
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzcolrm", o), "", "", 0);

  fenko::testing::TempDir dir;
  RunOptions directory;
  directory.stdin_file = dir.path();
  fenko::testing::expect_result(fenko::testing::run("qzcolrm", directory), "",
                                "colrm: Is a directory (os error 21)\n", 1);
}

TEST(Colrm, HelpAndUsage) {
  fenko::testing::expect_help("qzcolrm",
                              "Remove columns from each line\n\n"
                              "Usage: qzcolrm [FIRST] [LAST]\n\n"
                              "Arguments:\n"
                              "  [FIRST]  First column to remove (1-based)\n"
                              "  [LAST]   Last column to remove (1-based)\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
  // 18446744073709551616 is one more than a 64-bit word holds, while the value just below it is
  // accepted above. A leading plus is allowed, a leading blank is not.
  fenko::testing::expect_usage_errors(
      "qzcolrm", {{"-1"}, {"x"}, {"1", "2", "3"}, {"18446744073709551616"}, {" 1"}, {"-x"}, {"1.5"}});
}

}  // namespace
