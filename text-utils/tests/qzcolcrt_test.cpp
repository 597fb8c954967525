// colcrt end to end: overstrikes and marker lines, files handled one by one
// whatever fails, and failed writes reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Checks how qzcolcrt turns overstruck text into plain lines, with a line of "-" marks below
// underlined characters. Standard input and named files go through the same conversion but end
// differently: a failure on standard input gives status 1, while one on a named file is reported
// with its path, the next file follows and the status stays 0. Text converted before a read
// failure is still written.
TEST(Colcrt, StandardInput) {
  struct Input {
    std::string name;
    std::vector<std::string> args;
    std::string in, out;
  };
  // Character, backspace, character is taken as one unit from left to right, and units do not
  // overlap: in "a\bb\bc" the first three characters become "a", and "\bc" is copied as it stands.
  // An underscore on either side gives a mark, otherwise the first character wins, so "x\by" is
  // "x". Marks stand in the column of the character left: four blanks, then "----" below "this".
  // Trailing blanks, tabs and the carriage return go.
  const std::vector<Input> inputs = {
      {"plain lines", {}, "plain  \n\nnext\r\n", "plain\n\nnext\n"},
      {"underscore first", {}, "_\ba\n", "a\n-\n"},
      {"underscore last", {}, "a\b_\n", "a\n-\n"},
      {"emboldened", {}, "a\ba\n", "a\n"},
      {"second dropped", {}, "x\by\n", "x\n"},
      {"two characters then backspace", {}, "ab\bc\n", "ab\n"},
      {"no overlap", {}, "a\bb\bc\n", "a\bc\n"},
      {"backspace at the end", {}, "ab\b\n", "ab\b\n"},
      {"two underscores", {}, "_\b_\n", "_\n-\n"},
      {"middle of a line", {}, "see _\bt_\bh_\bi_\bs now\n", "see this now\n    ----\n"},
      {"tabs kept, trailing tabs removed", {}, "a\tb\t\n", "a\tb\n"},
      {"no underline", {"--no-underline"}, "see _\bt_\bh_\bi_\bs\nx\by\n", "see this\nx\n"},
      {"last line without newline", {}, "_\bz", "z\n-\n"},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.args = i.args;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzcolcrt", o), i.out, "", 0);
  }
}

TEST(Colcrt, StandardInputFailures) {
  RunOptions o;
  // A lone 0xff is never valid UTF-8. "ab" before it is written, "cd" after it is not.
  o.stdin_data = "ab\n\xff\ncd\n";
  fenko::testing::expect_result(fenko::testing::run("qzcolcrt", o), "ab\n",
                                "colcrt: stream did not contain valid UTF-8\n", 1);
  o.stdin_data = "ab\n";
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzcolcrt", o), "", "colcrt: Broken pipe (os error 32)\n",
                                1);
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzcolcrt", o), "",
                                "colcrt: No space left on device (os error 28)\n", 1);
}

TEST(Colcrt, Files) {
  fenko::testing::TempDir dir;
  dir.write("one", "_\bo\n");
  dir.write("two", "two\n");
  // 0xc3 opens a two-byte sequence, so the line feed after it makes the line invalid.
  dir.write("bad", "ok\n\xc3\nafter\n");
  dir.write("-", "dash\n");
  const std::vector<Case> cases = {
      {"in order", {"@/one", "@/two"}, "o\n-\ntwo\n", "", 0},
      {"missing in the middle",
       {"@/one", "@/missing", "@/two"},
       "o\n-\ntwo\n",
       "colcrt: @/missing: No such file or directory (os error 2)\n",
       0},
      {"invalid UTF-8 ends its file",
       {"@/bad", "@/two"},
       "ok\ntwo\n",
       "colcrt: @/bad: stream did not contain valid UTF-8\n",
       0},
      {"directory", {"@", "@/two"}, "two\n", "colcrt: @: Is a directory (os error 21)\n", 0},
      {"dash is a file name", {"-"}, "dash\n", "", 0},
  };
  RunOptions o;
  // The bare "-" argument can reach the file of that name only with the directory as working
  // directory.
  o.cwd = dir.path();
  fenko::testing::expect_cases("qzcolcrt", fenko::testing::with_path(cases, dir.path()), o);
}

TEST(Colcrt, FailedWritesWithFiles) {
  fenko::testing::TempDir dir;
  dir.write("one", "one\n");
  dir.write("empty", "");
  const std::string pipe = "colcrt: " + dir.file("one") + ": Broken pipe (os error 32)\n";
  RunOptions gone;
  gone.stdout_reader_gone = true;
  // The empty file between the two has nothing to write, so it reports no error: three files, two
  // messages. The second message also shows that a broken pipe does not end the run.
  gone.args = {dir.file("one"), dir.file("empty"), dir.file("one")};
  fenko::testing::expect_result(fenko::testing::run("qzcolcrt", gone), "", pipe + pipe, 0);

  RunOptions full;
  full.args = {dir.file("one"), dir.file("one")};
  full.stdout_file = "/dev/full";
  const std::string message = "colcrt: " + dir.file("one") + ": No space left on device (os error 28)\n";
  fenko::testing::expect_result(fenko::testing::run("qzcolcrt", full), "", message + message, 0);
}

TEST(Colcrt, HelpAndUsage) {
  fenko::testing::expect_help("qzcolcrt",
                              "Filter nroff output for CRT previewing\n\n"
                              "Usage: qzcolcrt [OPTIONS] [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  Input files\n\n"
                              "Options:\n"
                              "      --no-underline  Suppress underlining\n"
                              "  -h, --help          Print help\n");
  // The flag takes no value, and a file name that is not UTF-8 counts as a usage error.
  fenko::testing::expect_usage_errors("qzcolcrt", {{"-x"}, {"\xff"}, {"--no-underline=1"}});
}

}  // namespace
