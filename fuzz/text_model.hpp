// Models of the text rules the readers stand on, written from the rules
// themselves so that a target can check a reader's result without calling the
// code it checks: lines, Unicode white space, words, trimming and the strict
// unsigned decimal grammar. The functions taking text want valid UTF-8 (the
// target checks that first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fenko::fuzz::model {

// The Unicode White_Space property.
inline bool white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// One code point of valid UTF-8 text: where it starts and its byte length.
struct Char {
  char32_t code;
  std::size_t at;
  std::size_t length;
};

inline std::vector<Char> chars(std::string_view text) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({code, i, length});
    i += length;
  }
  return out;
}

// Lines as a line reader gives them: each "\n" ends a line and takes one "\r"
// just before it; a last line without "\n" is still a line (its "\r" kept);
// nothing follows a final "\n".
inline std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    std::size_t end = i;
    if (end > start && text[end - 1] == '\r') --end;
    out.push_back(text.substr(start, end - start));
    start = i + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The runs of characters that are not white space.
inline std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool in_word = false;
  for (const Char& c : chars(text)) {
    if (white(c.code)) {
      if (in_word) out.push_back(text.substr(start, c.at - start));
      in_word = false;
    } else if (!in_word) {
      start = c.at;
      in_word = true;
    }
  }
  if (in_word) out.push_back(text.substr(start));
  return out;
}

// White space removed from both ends.
inline std::string_view trim(std::string_view text) {
  std::size_t first = text.size(), last = 0;
  for (const Char& c : chars(text)) {
    if (white(c.code)) continue;
    if (first == text.size()) first = c.at;
    last = c.at + c.length;
  }
  return first == text.size() ? std::string_view() : text.substr(first, last - first);
}

// At most one "+", then one or more ASCII digits, the value at most `max`.
inline std::optional<std::uint64_t> strict_unsigned(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

}  // namespace fenko::fuzz::model
