/*
 * Pins down the text helpers: UTF-8 checking, white space, strict integers, line reading, padding
 * and the handling of control characters. Most tests are tables, where one loop runs the rows of a
 * local Case vector under SCOPED_TRACE so that a failure names its row. LineReader is driven
 * through real descriptors, a memfd or a pipe, and read_lines flattens its results, errors
 * included, into a list of strings that a table can hold.
 */
#include "fenko/text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Utf8, ValidityAndLossyDecoding) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // Replacement goes by maximal subparts. In the last row F1 80 80, E1 80 and C2 are three cut-off
  // sequences, so three U+FFFD stand before "b"; the later 80 and BF start nothing and count one
  // each. The fourth row holds the last code point before the surrogates, the first one after
  // them, and U+10FFFF.
  const std::vector<Case> cases = {
      {"", true, ""},
      {"plain ascii", true, "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
      {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", true, "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
      {"nul\0inside"s, true, "nul\0inside"s},
      // Overlong forms: each byte is its own maximal subpart.
      {"\xC0\xAF", false, "\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", false, "\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Surrogates and values above U+10FFFF.
      {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF5\xFF", false, "\uFFFD\uFFFD"},
      // A truncated sequence is one maximal subpart.
      {"a\xE2\x82", false, "a\uFFFD"},
      {"\xF0\x9D\x84z", false, "\uFFFDz"},
      {"\x80x", false, "\uFFFDx"},
      // The standard example of the maximal-subpart rule.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", false,
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes bytes that do not print, so a failing row stays readable.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(fenko::is_utf8(c.bytes), c.valid);
    EXPECT_EQ(fenko::utf8_lossy(c.bytes), c.lossy);
  }
}

TEST(Utf8, DecodeAndAppendRoundTrip) {
  // Both sides of each change in encoded length are here: 0x7F/0x80, 0x7FF/0x800 and
  // 0xFFFF/0x10000. 0xD7FF and 0xE000 are the neighbours of the surrogate range.
  const std::u32string points = {0x0,    0x41,   0x7F,   0x80,   0x7FF,   0x800,
                                 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
  std::string text;
  for (char32_t c : points) fenko::utf8_append(text, c);
  EXPECT_TRUE(fenko::is_utf8(text));
  // The text starts with a NUL byte from U+0000, so decoding has to go by the string's length and
  // not stop at a terminator.
  EXPECT_EQ(fenko::utf8_decode(text), points);
  EXPECT_EQ(fenko::utf8_decode("\xC3\xA9t\xC3\xA9"), U"\u00E9t\u00E9");
}

TEST(Utf8, CharLengthCountsInvalidBytesAlone) {
  // The result is the byte length of the first character only. An invalid start counts as 1, so
  // "\xe2\x82" gives 1 here although utf8_lossy replaces such a pair as one unit. The NUL row
  // needs the counted constructor, since a plain literal would give an empty string.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"a", 1},
      {"ab", 1},
      {"\xc3\xa9x", 2},
      {"\xe2\x82\xac", 3},
      {"\xf0\x9f\x98\x80", 4},
      {"\xff", 1},
      {"\xc3", 1},
      {"\xe2\x82", 1},
      {"\xc0\xaf", 1},
      {"\xed\xa0\x80", 1},
      {"\x80\x80", 1},
      {std::string(1, '\0'), 1},
  };
  for (const auto& [bytes, length] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(fenko::utf8_char_length(bytes), length);
  }
}

TEST(WhiteSpace, UnicodeWhiteSpaceProperty) {
  const std::u32string white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                                0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Near misses: 0x1C and 0x1F are separators by name, and 0x200B is the zero width space, yet
  // none of them has the White_Space property.
  const std::u32string other = {0x00, 0x08,   0x0E,   0x1C,   0x1F,   0x21,   'a',   0x84,
                                0x86, 0x180E, 0x200B, 0x200D, 0x2060, 0xFEFF, 0x3001};
  // The cast makes the code point print as a hex number; C++20 deletes the stream operator for
  // char32_t on narrow streams.
  for (char32_t c : white) EXPECT_TRUE(fenko::is_white_space(c)) << std::hex << unsigned(c);
  for (char32_t c : other) EXPECT_FALSE(fenko::is_white_space(c)) << std::hex << unsigned(c);
}

TEST(WhiteSpace, TrimAndSplit) {
  struct Case {
    std::string text;
    std::string trimmed;
    std::string trimmed_end;
    std::vector<std::string> words;
  };
  // Runs of white space separate words without giving empty ones, so a text of nothing but white
  // space has no words. trim_end keeps the leading part: "  two  words\n" becomes "  two  words".
  const std::vector<Case> cases = {
      {"", "", "", {}},
      {" \t\r\n\v\f", "", "", {}},
      {"word", "word", "word", {"word"}},
      {"  two  words\n", "two  words", "  two  words", {"two", "words"}},
      {"a\tb\r\nc", "a\tb\r\nc", "a\tb\r\nc", {"a", "b", "c"}},
      {"\u3000wide\u00A0", "wide", "\u3000wide", {"wide"}},
      {"x\u2003y\u2028z\u0085", "x\u2003y\u2028z", "x\u2003y\u2028z", {"x", "y", "z"}},
      {"\u200Bzero-width\u200B",
       "\u200Bzero-width\u200B",
       "\u200Bzero-width\u200B",
       {"\u200Bzero-width\u200B"}},
      {"caf\xC3\xA9 ", "caf\xC3\xA9", "caf\xC3\xA9", {"caf\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(fenko::trim(c.text), c.trimmed);
    EXPECT_EQ(fenko::trim_end(c.text), c.trimmed_end);
    // The words are turned into std::string so that they can be compared with the table's vector.
    auto words = fenko::split_white(c.text);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words);
  }
}

TEST(Numbers, StrictDecimal) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint64_t> u64;
    std::optional<std::int32_t> i32;
    std::optional<std::int64_t> i64;
  };
  const auto none = std::nullopt;
  // Rows sit on both sides of the type limits: 4294967295 is the last value for u32, and
  // 4294967296 parses only as a 64-bit type. One leading plus and leading zeros are accepted. The
  // unsigned parsers refuse a minus sign even in "-0", and white space around the number is
  // refused, not trimmed.
  const std::vector<Case> cases = {
      {"0", 0, 0, 0, 0},
      {"42", 42, 42, 42, 42},
      {"+42", 42, 42, 42, 42},
      {"007", 7, 7, 7, 7},
      {"-5", none, none, -5, -5},
      {"-0", none, none, 0, 0},
      {"4294967295", 4294967295u, 4294967295u, none, 4294967295},
      {"4294967296", none, 4294967296u, none, 4294967296},
      {"2147483647", 2147483647u, 2147483647u, 2147483647, 2147483647},
      {"-2147483648", none, none, INT32_MIN, INT32_MIN},
      {"-2147483649", none, none, none, -2147483649},
      {"18446744073709551615", none, UINT64_MAX, none, none},
      {"18446744073709551616", none, none, none, none},
      {"9223372036854775807", none, 9223372036854775807u, none, INT64_MAX},
      {"-9223372036854775808", none, none, none, INT64_MIN},
      {"-9223372036854775809", none, none, none, none},
      {"", none, none, none, none},
      {"+", none, none, none, none},
      {"-", none, none, none, none},
      {"++1", none, none, none, none},
      {"+-1", none, none, none, none},
      {"-+1", none, none, none, none},
      {" 5", none, none, none, none},
      {"5 ", none, none, none, none},
      {"5\n", none, none, none, none},
      {"0x10", none, none, none, none},
      {"1e3", none, none, none, none},
      {"1_000", none, none, none, none},
      {"\xD9\xA3", none, none, none, none},  // a non-ASCII digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(fenko::parse_u32(c.text), c.u32);
    EXPECT_EQ(fenko::parse_u64(c.text), c.u64);
    EXPECT_EQ(fenko::parse_i32(c.text), c.i32);
    EXPECT_EQ(fenko::parse_i64(c.text), c.i64);
  }
}

// The reason a text is refused, as the option handling reports it.
TEST(Text, IntegerRefusalReasons) {
  struct Case {
    std::string_view text;
    std::string_view u32;
    std::string_view i32;
  };
  const std::string_view empty = "cannot parse integer from empty string";
  const std::string_view digit = "invalid digit found in string";
  const std::string_view large = "number too large to fit in target type";
  const std::string_view small = "number too small to fit in target type";
  // An empty reason means that the text parses. For an unsigned type the minus sign is itself an
  // invalid digit, so "-5" is not reported as too small. A lone sign is not an empty string, and
  // in "99999999999x" the bad digit wins over the overflow that comes before it.
  const std::vector<Case> cases = {
      {"", empty, empty},        {"+", digit, digit},           {"-", digit, digit},
      {"-5", digit, ""},         {"-+5", digit, digit},         {"4294967296", large, large},
      {"2147483648", "", large}, {"-2147483649", digit, small}, {"99999999999x", digit, digit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto u = fenko::parse_integer<std::uint32_t>(c.text);
    const auto i = fenko::parse_integer<std::int32_t>(c.text);
    // Success is mapped to an empty text, so one comparison covers both outcomes and error() is
    // called only when there is an error.
    EXPECT_EQ(u ? std::string_view{} : u.error(), c.u32);
    EXPECT_EQ(i ? std::string_view{} : i.error(), c.i32);
  }
}

// Reads every line; an error shows up as the line "<error: TEXT>".
std::vector<std::string> read_lines(const std::string& content) {
  int fd = ::memfd_create("lines", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  // Writing moves the file offset that the reader shares, so the seek back to 0 has to follow;
  // without it the first read would meet the end of the file.
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::lseek(fd, 0, SEEK_SET);
  fenko::LineReader reader(fd);
  std::vector<std::string> lines;
  // The bound ends the loop if the reader repeats an error for ever, because an error does not
  // stop the reading. It also means that content with more than 100 lines would come back cut.
  for (int guard = 0; guard < 100; ++guard) {
    auto line = reader.next();
    if (!line) {
      lines.push_back("<error: " + line.error().text() + ">");
      continue;
    }
    // There are two layers: a failed result is an error, while a successful one without a value is
    // the end of input. An empty line is a value, "", and does not end the loop.
    if (!*line) break;
    lines.push_back(**line);
  }
  ::close(fd);
  return lines;
}

TEST(LineReader, Lines) {
  const std::string long_line(20000, 'x');
  // With 8191 letters in front, the lead byte C3 is byte number 8192 and A9 falls into the next
  // block. The UTF-8 check therefore has to see the joined line, not the single reads.
  const std::string across = std::string(8191, 'a') + "\xC3\xA9";  // a character split by the first read
  struct Case {
    std::string name;
    std::string content;
    std::vector<std::string> lines;
  };
  // Only one carriage return directly before a newline is dropped: "b\r\r\n" gives "b\r", and a
  // final "c\r" without newline keeps its own. An invalid line is used up by its error, so the
  // call after it returns "next".
  const std::vector<Case> cases = {
      {"empty input", "", {}},
      {"one empty line", "\n", {""}},
      {"two empty lines", "\n\n", {"", ""}},
      {"lines", "a\nb\n", {"a", "b"}},
      {"last line without newline", "a\nb", {"a", "b"}},
      {"one carriage return removed", "a\r\nb\r\r\n", {"a", "b\r"}},
      {"carriage return alone stays", "a\rb\nc\r", {"a\rb", "c\r"}},
      {"long line", long_line + "\nz\n", {long_line, "z"}},
      {"character across a read", across + "\n", {across}},
      {"invalid UTF-8 is an error, reading goes on",
       "ok\n\xFF\nnext\n",
       {"ok", "<error: stream did not contain valid UTF-8>", "next"}},
      {"invalid last line", "ok\n\xC3", {"ok", "<error: stream did not contain valid UTF-8>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_lines(c.content), c.lines);
  }
}

TEST(LineReader, BufferedTellsWhetherTheNextLineNeedsARead) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "a\nb\nc", 5), 5);
  fenko::LineReader reader(fds[0]);
  EXPECT_FALSE(reader.buffered());
  EXPECT_EQ(reader.next().value(), "a");
  // The first call took in more than its own line, so "b" and its newline are already in memory.
  EXPECT_TRUE(reader.buffered());
  EXPECT_EQ(reader.next().value(), "b");
  EXPECT_FALSE(reader.buffered());  // "c" may go on in the next read
  ::close(fds[1]);
  // The write end has to be closed before this call. "c" has no newline, so the reader asks the
  // pipe for more and would block while a writer is still open.
  EXPECT_EQ(reader.next().value(), "c");
  // Once the end of input has been seen, the answer to the next call needs no read, so this is
  // true although no line is left.
  EXPECT_TRUE(reader.buffered());
  EXPECT_EQ(reader.next().value(), std::nullopt);
  ::close(fds[0]);
}

TEST(LineReader, ReadErrorIsAnOsError) {
  // The constructor takes the bad descriptor without complaint; the failure appears at the first
  // next(), as EBADF, which is 9 on Linux.
  fenko::LineReader reader(-1);
  auto line = reader.next();
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().text(), "Bad file descriptor (os error 9)");
}

}  // namespace

namespace {

TEST(Text, LinesOfAWholeText) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  // The rules match those of LineReader: a final newline ends the last line and does not start an
  // empty one, and "x\r\r\n" loses one carriage return only.
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r", {"a", "b\r"}},
      {"\n\nc", {"", "", "c"}},
      {"x\r\r\n", {"x\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fenko::lines_of(c.text), c.lines);
  }
}

}  // namespace

namespace {

TEST(Text, PaddedColumnsCountCharacters) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string right, left;
  };
  const std::vector<Case> cases = {
      {"ab", 4, "ab  ", "  ab"},
      {"abcd", 4, "abcd", "abcd"},
      {"abcdef", 4, "abcdef", "abcdef"},  // never cut
      {"", 2, "  ", "  "},
      {"\u76d8x", 4, "\u76d8x  ", "  \u76d8x"},  // a wide character is one character
      {"\u00e9\u0301", 3, "\u00e9\u0301 ", " \u00e9\u0301"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fenko::pad_right(c.text, c.width), c.right);
    EXPECT_EQ(fenko::pad_left(c.text, c.width), c.left);
  }
}

}  // namespace

TEST(Text, MaskControls) {
  struct Case {
    std::string name;
    std::string text;
    std::string shown;
  };
  // One control character gives one "?", so U+0085 with its two bytes gives a single mark. Some
  // literals are split because a hex escape takes in all hex digits that follow: "\x9b31" would be
  // read as one escape.
  const std::vector<Case> cases = {
      {"a plain label", "swap-1", "swap-1"},
      {"empty", "", ""},
      {"an escape sequence", "\x1b[2J\x1b]0;title\x07x", "?[2J?]0;title?x"},
      {"BEL", "a\x07", "a?"},
      {"NUL", std::string("a\0b", 3), "a?b"},
      {"DEL", "a\x7f", "a?"},
      {"a tab and line ends", "a\tb\r\n", "a?b??"},
      {"U+0085 (next line)", "a\xc2\x85z", "a?z"},
      {"U+009B (control sequence introducer)",
       "\xc2\x9b"
       "31m",
       "?31m"},
      {"U+0080, the first C1 control", "\xc2\x80", "?"},
      {"U+00A0 is not a control", "\xc2\xa0", "\xc2\xa0"},
      {"a multi-byte label", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe"},
      {"bytes that are not UTF-8 stay",
       "\xff\xfe"
       "a\xc2",
       "\xff\xfe"
       "a\xc2"},
      {"a lone lead byte before a control", "\xc2\x1b", "\xc2?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::mask_controls(c.text), c.shown);
  }
}

TEST(Text, EscapeControls) {
  struct Case {
    std::string name;
    std::string text;
    std::string shown;
  };
  // Escapes are three octal digits for each byte, so U+009B (C2 9B) becomes \302\233 where
  // mask_controls shows one mark. A backslash is not escaped itself, which is why escapes already
  // in the text come through unchanged.
  const std::vector<Case> cases = {
      {"a plain mount point", "/mnt/usb", "/mnt/usb"},
      {"empty", "", ""},
      {"ESC and BEL", "/mnt/\x1b]0;t\x07x", "/mnt/\\033]0;t\\007x"},
      {"NUL, line feed and DEL", std::string("a\0\n\x7f", 4), "a\\000\\012\\177"},
      {"U+009B: both bytes",
       "\xc2\x9b"
       "2J",
       "\\302\\2332J"},
      {"U+0080 and U+009F", "\xc2\x80\xc2\x9f", "\\302\\200\\302\\237"},
      {"the kernel's own escapes stay as written", "/mnt/my\\040disk\\134", "/mnt/my\\040disk\\134"},
      {"U+00A0 is not a control", "\xc2\xa0", "\xc2\xa0"},
      {"a multi-byte name", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"bytes that are not UTF-8 stay",
       "\xff\xfe"
       "a\xc2",
       "\xff\xfe"
       "a\xc2"},
      {"a lone lead byte before a control", "\xc2\x1b", "\xc2\\033"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::escape_controls(c.text), c.shown);
  }
}

namespace {

TEST(Text, HexDigitValue) {
  const std::string digits = "0123456789abcdefABCDEF";
  // Runs parallel to digits: index 15 is 'f' with 15, and index 16 is 'A' with 10 again.
  const unsigned values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(fenko::hex_digit_value(digits[i]), values[i]) << digits[i];
  // '/', ':', '@', '`', 'g' and 'G' are the direct neighbours of the three digit ranges. The
  // explicit length of 10 keeps the NUL and the byte after it in the string.
  for (char c : std::string("gG/:@`x \0\xff", 10))
    EXPECT_EQ(fenko::hex_digit_value(c), std::nullopt) << int(c);
}

}  // namespace
