// The grid of col, case by case, and against the plain model on random text.
#include "text-utils/motions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text_models.hpp"

namespace {

// Puts a line feed after each grid line, so the output ends in one even when the input does not,
// and "a\n", which makes two grid lines, comes out as "a\n\n".
std::string written(std::string_view text, fenko::text_utils::MotionOptions options = {}) {
  const fenko::text_utils::MotionGrid grid(text, options);
  std::string out, scratch;
  for (std::size_t i = 0; i < grid.lines(); ++i) {
    // The returned view may point into `scratch`, which the next call overwrites, so it is copied
    // before the loop goes on.
    out += grid.line_text(i, scratch);
    out += '\n';
  }
  return out;
}

TEST(Motions, Cases) {
  struct Case {
    std::string name, in, out;
    fenko::text_utils::MotionOptions options = {};
  };
  // A cell holds one code point. In the case with the combining mark three cells are filled, two
  // backspaces lead from column 3 to column 1, and "X" replaces the "e" while the mark stays in
  // column 2. Tabs go to the next multiple of 8 and pad only cells that do not exist yet: the line
  // "ab" brought back by BEL grows to 8 and then 16 cells before "x" is placed, but a tab over
  // "abcdefghij" changes nothing.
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
      {"a character of another length over ASCII", "abc\r\bx\u20ac", "x\u20acc\n"},
      {"ASCII over a character of two bytes", "\u00e9\u00e9\u00e9\rab", "ab\u00e9\n"},
      {"cells of a line brought back stay", "\u00e9t\u00e9\nx\a\u20ac\nyy\a\a\tz",
       "\u20act\u00e9     z\nyy\n"},
      {"trailing white space of several bytes", "a\u3000\u00a0\nb\u2003x\rc", "a\nc\u2003x\n"},
      {"NUL is a character", std::string("a\0\0b\r\0", 6), std::string("\0\0\0b\n", 5)},
      {"tab pads a line that was left", "ab\ncd\a\t\tx", "ab              x\ncd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.in, c.options), c.out);
    // The model has to meet the same written expectations, which gives its answers weight in the
    // random test below.
    EXPECT_EQ(fenko::text_test::model_col(c.in, c.options.no_backspaces, c.options.forward_only), c.out);
  }
}

TEST(Motions, SameAsTheModelOnRandomText) {
  // A fixed start gives the same texts in every run, so a failure can be repeated. It must not be
  // 0, since shifts and exclusive-ors would keep it there.
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  // The state is captured by reference, so a copy of the lambda continues the same sequence.
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string text = fenko::text_test::random_motion_text(next, next() % 200);
    // Four rounds in a row go through the four pairs of options: neither, no backspaces, forward
    // only, both. Each pair therefore gets 500 of the 2000 texts.
    const bool no_backspaces = round % 2 == 1, forward_only = round % 4 >= 2;
    // The text is printed with its control characters escaped; raw, they would move the cursor in
    // the report.
    SCOPED_TRACE(testing::PrintToString(text));
    // ASSERT ends the test at the first text that differs, so one fault does not bring up to 2000
    // reports.
    ASSERT_EQ(written(text, {.no_backspaces = no_backspaces, .forward_only = forward_only}),
              fenko::text_test::model_col(text, no_backspaces, forward_only));
  }
}

}  // namespace
