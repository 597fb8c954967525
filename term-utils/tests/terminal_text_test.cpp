/*
 * Runs terminal_safe over a table of strings and compares the whole results: control characters
 * other than newline and tab come out in caret notation, C1 controls with M- before it, and the
 * rest, malformed UTF-8 included, unchanged.
 */
#include "term-utils/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(TerminalText, Table) {
  struct Row {
    std::string name, in, out;
  };
  // The letter after the caret is the code with bit 0x40 flipped: 0x1b gives "[", 0x7f gives "?".
  // A C1 control first loses 0x80, so U+009B becomes M-^[.
  const std::vector<Row> rows = {
      {"plain text", "hello, world", "hello, world"},
      {"empty", "", ""},
      {"newline and tab stay", "a\tb\nc", "a\tb\nc"},
      {"escape sequence", "\x1b[2J", "^[[2J"},
      {"carriage return", "a\r\n", "a^M\n"},
      {"zero byte", "a\0b"s, "a^@b"},
      {"bell, backspace, unit separator", "\a\b\x1f", "^G^H^_"},
      {"vertical tab and form feed", "\v\f", "^K^L"},
      {"delete", "\x7f", "^?"},
      {"first C1 control", "\u0080", "M-^@"},
      {"control sequence introducer",
       "\u009b"
       "2J",
       "M-^[2J"},
      {"last C1 control", "\u009f", "M-^_"},
      {"no-break space and other characters stay", "\u00a0\u00e9\u20ac\U0001F600",
       "\u00a0\u00e9\u20ac\U0001F600"},
      {"a caret stays", "^[", "^["},
      {"invalid bytes stay", "\xff\xc2", "\xff\xc2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fenko::term_utils::terminal_safe(row.in), row.out);
  }
}

}  // namespace
