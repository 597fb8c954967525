// column end to end: both layouts from standard input and files, every file
// read before anything is written, and failed writes ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Checks the two layouts of qzcolumn: a table that aligns the cells of its lines, and by default a
// list that puts blank-separated words in equal slots. Widths depend on the whole input, so a read
// failure in one file means no output at all, with status 1. Failed writes leave no message and
// status 0.
TEST(Column, StandardInput) {
  struct Input {
    std::string name;
    std::vector<std::string> args;
    std::string in, out;
  };
  // A table column is as wide as its longest cell, plus the separator; the last cell is not
  // padded. "a" beside "ccc" gets two blanks and the two-blank separator. Separators side by side
  // make an empty cell, so "cc  d" gives "cc| |d". A list slot is the longest word plus two: "ccc"
  // makes 5, and two slots fit in 10. Here the last word is padded too, and width 0 still puts one
  // word on a line.
  const std::vector<Input> inputs = {
      {"table with a separator", {"-t", "-s", ","}, "a,b\nccc,d\n", "a    b\nccc  d\n"},
      {"table cut at TAB by default", {"-t"}, "a\t\tb\na\tbb\tc\n", "a      b\na  bb  c\n"},
      {"table drops blank lines, keeps blanks in cells", {"-t"}, "  \n x\n\n", " x\n"},
      {"table with an output separator", {"-t", "-s", " ", "-o", "|"}, "a b\ncc  d\n", "a |b\ncc| |d\n"},
      {"table ignores -c, -x", {"-t", "-s", ",", "-c", "1", "-x"}, "a,b\n", "a  b\n"},
      {"list of two slots", {"-c", "10"}, "a bb\r\nccc", "a    bb   \nccc  \n"},
      {"list at 80 by default", {}, "one two\nthree\n", "one    two    three  \n"},
      {"list ignores -s, -o, -x", {"-c", "10", "-s", ",", "-o", "|", "-x"}, "a,b c\n", "a,b  c    \n"},
      {"list of width 0", {"-c", "0"}, "a bb\n", "a   \nbb  \n"},
      {"list width with a plus", {"-c", "+10"}, "a bb\n", "a   bb  \n"},
      {"empty input, table", {"-t"}, "", ""},
      {"empty lines, list", {}, "\n\n", ""},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.args = i.args;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzcolumn", o), i.out, "", 0);
  }
  RunOptions o;
  // "a b" is valid but is not written, since the bad line comes before any output.
  o.stdin_data = "a b\n\xff\nc\n";
  fenko::testing::expect_result(fenko::testing::run("qzcolumn", o), "",
                                "column: stream did not contain valid UTF-8\n", 1);
}

TEST(Column, Files) {
  fenko::testing::TempDir dir;
  dir.write("one", "a,b\n");
  // Without a final line feed, the line must still become a full row.
  dir.write("two", "ccc,d");
  dir.write("bad", "x,y\n\xc3\n");
  dir.write("-", "dash\n");
  // "a" is padded to the width of "ccc" from the other file, which shows that both make one table.
  // The error messages do not name the file that failed.
  const std::vector<Case> cases = {
      {"all files in one table", {"-t", "-s", ",", "@/one", "@/two"}, "a    b\nccc  d\n", "", 0},
      {"missing second file, nothing written",
       {"-t", "-s", ",", "@/one", "@/missing"},
       "",
       "column: No such file or directory (os error 2)\n",
       1},
      {"invalid UTF-8", {"@/one", "@/bad", "@/two"}, "", "column: stream did not contain valid UTF-8\n", 1},
      {"directory", {"@/one", "@"}, "", "column: Is a directory (os error 21)\n", 1},
      {"dash is a file name", {"-"}, "dash  \n", "", 0},
  };
  RunOptions o;
  o.cwd = dir.path();
  fenko::testing::expect_cases("qzcolumn", fenko::testing::with_path(cases, dir.path()), o);
}

TEST(Column, UnreadableFileEndsTheProgram) {
  // Root may read a file of mode 0000, so the run has to give up its privileges to be refused, and
  // giving them up takes root.
  skip_unless_root("drops privileges");
  fenko::testing::TempDir dir;
  dir.write("one", "a,b\n");
  dir.write("secret", "x\n", 0000);
  RunOptions dropped;
  dropped.drop_privileges = true;
  dropped.args = {dir.file("one"), dir.file("secret")};
  fenko::testing::expect_result(fenko::testing::run("qzcolumn", dropped), "",
                                "column: Permission denied (os error 13)\n", 1);
}

TEST(Column, FailedWritesIgnored) {
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "table" : "list");
    // Fresh options in each round keep the /dev/full setting of the list round out of the table
    // round.
    RunOptions o;
    if (table) o.args = {"-t"};
    o.stdin_data = "a\tb\nc\td\n";
    o.stdout_reader_gone = true;
    fenko::testing::expect_result(fenko::testing::run("qzcolumn", o), "", "", 0);
    o.stdout_reader_gone = false;
    o.stdout_file = "/dev/full";
    fenko::testing::expect_result(fenko::testing::run("qzcolumn", o), "", "", 0);
  }
}

TEST(Column, HelpAndUsage) {
  fenko::testing::expect_help("qzcolumn",
                              "Columnate lists\n\n"
                              "Usage: qzcolumn [OPTIONS] [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  Input files\n\n"
                              "Options:\n"
                              "  -t                     Create a table\n"
                              "  -s <SEPARATOR>         Column separator (default whitespace)\n"
                              "  -o <OUTPUT_SEPARATOR>  Output separator (default two spaces)\n"
                              "  -x                     Fill columns before rows\n"
                              "  -c <COLUMNS>           Column width\n"
                              "  -h, --help             Print help\n");
  // The width takes a plus sign, as tested above, but no minus sign and no leading blank.
  fenko::testing::expect_usage_errors("qzcolumn",
                                      {{"-c", "x"}, {"-c", "-1"}, {"-c", " 1"}, {"-y"}, {"\xff"}});
}

}  // namespace
