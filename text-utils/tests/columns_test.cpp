// The table and list layouts of column, case by case.
#include "text-utils/columns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(Columns, Cells) {
  struct Case {
    std::string name, line, separator;
    // The expected cells view string literals, which outlive the test.
    std::vector<std::string_view> cells;
  };
  const std::vector<Case> cases = {
      {"no separator in the line", "abc", ",", {"abc"}},
      {"two side by side", "a,,b", ",", {"a", "", "b"}},
      {"at the end", "a,", ",", {"a", ""}},
      {"at the start", ",a", ",", {"", "a"}},
      {"every blank separates", "a  b", " ", {"a", "", "b"}},
      {"literal text of several characters", "a::b:c", "::", {"a", "b:c"}},
      {"multi-byte separator", "x\u2192y", "\u2192", {"x", "y"}},
      {"empty separator cuts between characters", "a\u00e9b", "", {"", "a", "\u00e9", "b", ""}},
      {"empty line", "", ",", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::text_utils::table_cells(c.line, c.separator), c.cells);
  }
}

TEST(Columns, Table) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string separator, output_separator, out;
  };
  // A column is as wide as its widest cell, and the last cell of a row gets no padding. In the
  // first case column one is 3 wide, so "a" takes two blanks of padding and two of separator
  // before "b". The row "abcd" has no second cell but still widens column one to 4, which puts "b"
  // five blanks after "a".
  const std::vector<Case> cases = {
      {"widths of each column", {"a,b", "ccc,d"}, ",", "  ", "a    b\nccc  d\n"},
      {"blank lines dropped, blanks kept in cells", {"", " \t ", " x", "\u3000"}, "\t", "  ", " x\n"},
      {"empty middle cell padded", {"a\t\tb", "a\tbb\tc"}, "\t", "  ", "a      b\na  bb  c\n"},
      {"row of one cell unchanged but counted", {"abcd", "a,b"}, ",", "  ", "abcd\na     b\n"},
      {"separator at the end", {"a,", "bb,c"}, ",", "  ", "a   \nbb  c\n"},
      {"bytes counted, characters padded", {"\u00e9,x", "ab,y"}, ",", "|", "\u00e9 |x\nab|y\n"},
      {"empty separator", {"ab"}, "", "|", "|a|b|\n"},
      {"other output separator", {"a b", "cc d"}, " ", " | ", "a  | b\ncc | d\n"},
      {"nothing left", {"", "  "}, ",", "  ", ""},
      {"no lines", {}, ",", "  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::text_utils::table_layout(c.lines, c.separator, c.output_separator), c.out);
  }
}

TEST(Columns, List) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::uint64_t width;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"two slots a line", {"a bb", "", "ccc"}, 10, "a    bb   \nccc  \n"},
      {"width 0", {"a bb"}, 0, "a   \nbb  \n"},
      {"width below the slot", {"a bb"}, 3, "a   \nbb  \n"},
      {"one word", {"word"}, 80, "word  \n"},
      {"Unicode white space between words", {"\u00a0a\u2003b\t"}, 80, "a  b  \n"},
      {"bytes counted, characters padded", {"\u00e9 x"}, 80, "\u00e9   x   \n"},
      {"three a line", {"1 2 3 4 5 6 7"}, 9, "1  2  3  \n4  5  6  \n7  \n"},
      {"no words", {"", " \t "}, 80, ""},
      {"no lines", {}, 80, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::text_utils::list_layout(c.lines, c.width), c.out);
  }
}

}  // namespace
