// Plain models of col and colcrt, kept to compare the programs' faster code
// against: every character decoded to UTF-32, one UTF-32 string per grid line
// or text line, exactly as the rules read. Also used by the text filter
// benchmark to check what it measures, and by the fuzz targets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fenko/text.hpp"

namespace fenko::text_test {

// A line of UTF-32 as written: trailing White_Space removed, then "\n".
inline std::string model_written_line(const std::u32string& line) {
  std::size_t end = line.size();
  while (end > 0 && is_white_space(line[end - 1])) --end;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) utf8_append(out, line[i]);
  out.push_back('\n');
  return out;
}

// What col writes for valid UTF-8 text.
inline std::string model_col(std::string_view text, bool no_backspaces, bool forward_only) {
  std::vector<std::u32string> grid(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (char32_t c : utf8_decode(text)) {
    std::u32string& line = grid[row];
    switch (c) {
      case U'\a':
        if (!forward_only && row > 0) {
          --row;
          column = 0;
        }
        break;
      case U'\b':
        if (!no_backspaces && column > 0) --column;
        break;
      case U'\t': {
        const std::size_t stop = column / 8 * 8 + 8;
        if (line.size() < stop) line.resize(stop, U' ');
        column = stop;
        break;
      }
      case U'\n':
        ++row;
        if (row == grid.size()) grid.emplace_back();
        column = 0;
        break;
      case U'\r':
        column = 0;
        break;
      case U'\x1b':
        break;
      default:
        if (line.size() <= column) line.resize(column + 1, U' ');
        line[column] = c;
        ++column;
        break;
    }
  }
  std::string out;
  for (const std::u32string& line : grid) out += model_written_line(line);
  return out;
}

// What colcrt writes for one line (valid UTF-8, without its line end).
inline std::string model_colcrt_line(std::string_view line, bool show_underline) {
  const std::u32string c = utf8_decode(line);
  const std::size_t n = c.size();
  std::u32string text;
  std::string markers;
  std::size_t last_marker = 0;
  auto put = [&](char32_t shown, bool underlined) {
    text.push_back(shown);
    markers.push_back(underlined && show_underline ? '-' : ' ');
    if (markers.back() == '-') last_marker = markers.size();
  };
  std::size_t i = 0;
  while (i < n) {
    if (i + 2 < n && c[i + 1] == U'\b') {
      if (c[i] == U'_')
        put(c[i + 2], true);
      else if (c[i + 2] == U'_')
        put(c[i], true);
      else
        put(c[i], false);
      i += 3;
    } else {
      put(c[i], false);
      ++i;
    }
  }
  std::string out = model_written_line(text);
  markers.resize(last_marker);
  if (!markers.empty()) out += markers + "\n";
  return out;
}

// Random UTF-8 text made mostly of the characters the two programs treat
// apart: motions, underscores, white space of one and more bytes, other
// controls and characters of two to four bytes. `next` gives random numbers.
template <class Next>
std::string random_motion_text(Next& next, std::size_t characters) {
  // One byte each, a NUL last; then characters of two to four bytes.
  static constexpr char kBytes[] = "ab_ \a\b\b\t\n\r\x1b\v\f\x01\x7f\0";
  static constexpr std::string_view kLonger[] = {"\u00e9", "\u00a0", "\u0085",    "\u20ac",
                                                 "\u2003", "\u3000", "\U0001F600"};
  constexpr std::size_t kByteCount = sizeof kBytes - 1;
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) {
    // Every other piece a word, so that lines also run long between motions.
    if (next() % 2 == 0) {
      for (std::size_t n = next() % 12; n > 0; --n) text.append(next() % 8 == 0 ? "\xc3\xa9" : "w");
    } else {
      const std::size_t pick = next() % (kByteCount + std::size(kLonger));
      if (pick < kByteCount)
        text.push_back(kBytes[pick]);
      else
        text.append(kLonger[pick - kByteCount]);
    }
  }
  return text;
}

}  // namespace fenko::text_test
