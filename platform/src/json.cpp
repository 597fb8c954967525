/*
 * Turns text into a quoted JSON string, byte by byte, escaping what JSON forbids inside quotes.
 */
#include "fenko/json.hpp"

#include <fmt/format.h>

namespace fenko {

std::string json_string(std::string_view text) {
  std::string s = "\"";
  for (char ch : text) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters;
    // unsigned, they are copied unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\b':
        s += "\\b";
        break;
      case '\f':
        s += "\\f";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      default:
        if (c < 0x20)
          s += fmt::format("\\u{:04x}", c);
        else
          s += ch;
    }
  }
  s += '"';
  return s;
}

}  // namespace fenko
