// col end to end: the options, the grid written, read failures and the quiet
// end on a failed write (the grid's rules are in motions_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;

// Runs qzcol on text held in the test and compares standard output, standard error and the exit
// status. One input with a backspace, a tab and a BEL goes through several option sets, so the
// differences in output come from the options alone. A read failure gives status 1 and no text,
// while a failed write ends with status 0 and no message.
TEST(Col, Options) {
  struct Input {
    std::string name;
    std::vector<std::string> args;
    std::string in, out;
  };
  const std::string motions = "a\b_\tb\nxy\aZ";
  // By default the backspace puts "_" over "a", the tab goes on to column 8, and BEL moves up to
  // the start of the first row, where Z replaces "_". -b ignores the backspace, so "a_" takes two
  // columns; -f ignores BEL, so Z follows "xy". A final line feed opens one more row, hence
  // "a\n\n". The ESC literal is split because its hex escape would otherwise take in the 7.
  const std::vector<Input> inputs = {
      {"empty input", {}, "", "\n"},
      {"final line feed", {}, "a\n", "a\n\n"},
      {"plain", {}, motions, "Z       b\nxy\n"},
      {"no backspaces", {"-b"}, motions, "Z_      b\nxy\n"},
      {"forward only", {"-f"}, motions, "_       b\nxyZ\n"},
      {"both joined", {"-bf"}, motions, "a_      b\nxyZ\n"},
      {"-p and -x change nothing", {"-p", "-x"}, motions, "Z       b\nxy\n"},
      {"ESC 7",
       {},
       "\x1b"
       "7\n",
       "7\n\n"},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.args = i.args;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzcol", o), i.out, "", 0);
  }
}

TEST(Col, Failures) {
  RunOptions o;
  // The valid "abc" before the bad byte must not appear in the output either.
  o.stdin_data = "abc\n\xff\nxyz\n";
  fenko::testing::expect_result(fenko::testing::run("qzcol", o), "",
                                "col: stream did not contain valid UTF-8\n", 1);

  fenko::testing::TempDir dir;
  RunOptions directory;
  directory.stdin_file = dir.path();
  fenko::testing::expect_result(fenko::testing::run("qzcol", directory), "",
                                "col: Is a directory (os error 21)\n", 1);

  o.stdin_data = "abc\ndef\n";
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzcol", o), "", "", 0);
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzcol", o), "", "", 0);
}

TEST(Col, HelpAndUsage) {
  fenko::testing::expect_help("qzcol",
                              "Filter reverse line feeds from input\n\n"
                              "Usage: qzcol [OPTIONS]\n\n"
                              "Options:\n"
                              "  -b          Do not output any backspaces\n"
                              "  -f          Forward only - only half-line feeds allowed\n"
                              "  -p          Process header - don't remove header area\n"
                              "  -x          Suppress whitespace conversion (spaces to tabs)\n"
                              "  -h, --help  Print help\n");
  // A flag given twice is refused, as is a file operand.
  fenko::testing::expect_usage_errors("qzcol", {{"file"}, {"-y"}, {"--no-backspaces"}, {"-b", "-b"}});
}

}  // namespace
