// The grid of col, case by case.
#include "text-utils/motions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string written(std::string_view text, fenko::text::MotionOptions options = {}) {
  std::string out;
  for (const std::u32string& line : fenko::text::resolve_motions(text, options))
    out += fenko::text::grid_line_text(line);
  return out;
}

TEST(Motions, Cases) {
  struct Case {
    std::string name, in, out;
    fenko::text::MotionOptions options = {};
  };
  const std::vector<Case> cases = {
      {"empty input", "", "\n"},
      {"final line feed leaves an empty line", "a\n", "a\n\n"},
      {"no final line feed", "a\nb", "a\nb\n"},
      {"overstrike: the later character wins", "a\b_", "_\n"},
      {"underscore then character", "_\ba", "a\n"},
      {"no backspaces", "a\b_", "a_\n", {.no_backspaces = true}},
      {"backspace at column 0", "\bab", "ab\n"},
      {"BEL on line 0", "ab\acd", "abcd\n"},
      {"BEL moves up and to column 0", "abc\nx\aZ", "Zbc\nx\n"},
      {"forward only ignores BEL", "abc\nx\aZ", "abc\nxZ\n", {.forward_only = true}},
      {"ESC dropped, 7 kept",
       "a\x1b"
       "7b",
       "a7b\n"},
      {"tab to the next stop", "ab\tc", "ab      c\n"},
      {"tab at column 8", "12345678\tc", "12345678        c\n"},
      {"tab over existing characters", "abcdefghij\r\tX", "abcdefghXj\n"},
      {"carriage return", "abc\rX", "Xbc\n"},
      {"padding at a line end removed", "ab\t\n", "ab\n\n"},
      {"trailing VT and FF removed", "ab\v\f", "ab\n"},
      {"other controls stay", "a\x01\x7f", "a\x01\x7f\n"},
      {"wide and combining take one column", "\u4e00e\u0301\b\bX", "\u4e00X\u0301\n"},
      {"line feed moves down without adding lines", "a\nb\a\a\nc", "a\nc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.in, c.options), c.out);
  }
}

}  // namespace
