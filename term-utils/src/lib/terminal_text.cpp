/*
 * Makes control characters visible in one pass over the bytes, leaving newline, tab and other text
 * as they are.
 */
#include "term-utils/terminal_text.hpp"

namespace fenko::term_utils {

std::string terminal_safe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      safe.push_back('^');
      // Flipping bit 0x40 gives the caret letter: ESC 0x1B becomes "[" (0x5B), and 0x7F becomes
      // "?" (0x3F).
      safe.push_back(static_cast<char>(byte ^ 0x40));
      continue;
    }
    // U+0080-U+009F are the two bytes 0xC2 0x80-0x9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        safe.append("M-^");
        // U+009B arrives as 0xC2 0x9B: 0x9B - 0x80 is 0x1B, which gives "[" and so "M-^[". The
        // second byte is then skipped, as it is already covered.
        safe.push_back(static_cast<char>((next - 0x80) ^ 0x40));
        ++i;
        continue;
      }
    }
    safe.push_back(static_cast<char>(byte));
  }
  return safe;
}

}  // namespace fenko::term_utils
