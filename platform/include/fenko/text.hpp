// UTF-8, Unicode white space, strict numbers and the line reader.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"

namespace fenko {

// Whether the bytes are valid UTF-8 (no surrogates, no overlong forms).
bool is_utf8(std::string_view bytes);
// Each invalid sequence becomes U+FFFD (maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);
// The byte length of the first character of a byte string (not empty): the
// length of a valid UTF-8 sequence there, or 1, so that each byte of an
// invalid sequence counts as one character of its own.
std::size_t utf8_char_length(std::string_view bytes);
// Decodes valid UTF-8 into code points (the input must be valid).
std::u32string utf8_decode(std::string_view text);
void utf8_append(std::string& out, char32_t code_point);

// The text with each control character (General Category Cc: a one-byte
// 0x00-0x1F or 0x7F, or the two-byte UTF-8 form of U+0080-U+009F) replaced by
// one "?"; every other byte as it is. For outside text shown to a person.
std::string mask_controls(std::string_view text);
// The same control characters written byte by byte as a backslash and three
// octal digits ("\033", U+009B as "\302\233"), the mount table's own escape
// form, so the text shown still reads back to the value; every other byte as
// it is.
std::string escape_controls(std::string_view text);

// Unicode White_Space.
bool is_white_space(char32_t c);
// Trims White_Space at both ends of valid UTF-8 text.
std::string_view trim(std::string_view text);
// Trims White_Space at the end of valid UTF-8 text only.
std::string_view trim_end(std::string_view text);
// Splits valid UTF-8 text at runs of White_Space; no empty words.
std::vector<std::string_view> split_white(std::string_view text);

// The value of one hexadecimal digit (0-9, a-f, A-F); no value otherwise.
inline std::optional<unsigned> hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Strict unsigned decimal: one or more ASCII digits after at most one "+",
// no blanks, no other sign, value within range. Anything else: no value.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
// Strict signed decimal: optional "+" or "-", then one or more digits.
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);
// The grammar behind the four above (T is one of their types), with the reason
// a text is refused: "cannot parse integer from empty string", "invalid digit
// found in string", "number too large to fit in target type" or "number too
// small to fit in target type".
template <class T>
std::expected<T, std::string_view> parse_integer(std::string_view text);

// Columns of a padded table: the text with blanks after it (pad_right) or
// before it (pad_left) up to `width` characters, never cut. Characters are
// code points, whatever their width on a terminal.
std::string pad_right(std::string_view text, std::size_t width);
std::string pad_left(std::string_view text, std::size_t width);

// The lines of a text held whole, as LineReader gives them: each "\n" ends a
// line and goes with one "\r" just before it; a last line without "\n" is
// still a line, and keeps a "\r" at its end.
inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text of the error a line reader gives for input that is not UTF-8.
inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

// Text input as UTF-8 lines: the newline and one carriage return before it are
// removed, a last line without newline is still a line, invalid UTF-8 is a read
// error (kInvalidUtf8). Reads through an 8192-byte buffer; does not own fd.
// A line that is not UTF-8 is consumed with its error: the next call goes on
// with the line after it, so a reader may skip such a line and read on (the
// mount table does). After an operating-system read error, nothing further is
// promised.
class LineReader {
 public:
  explicit LineReader(int fd);
  // A line, or no value at the end of input, or the read error.
  Result<std::optional<std::string>> next();
  // Whether next() answers from what is already read (a whole line, the last
  // line or the end of input is in the buffer) rather than reading first. A
  // filter that gathers its output writes it out while this holds false, so
  // no line waits for input that has not come.
  bool buffered() const;

 private:
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
};

}  // namespace fenko
