// The terminal-safe text on any bytes: no control character is left but
// newline and tab, valid UTF-8 stays valid, and each control grows by exactly
// its escape (one byte for U+0000-U+001F and U+007F, two for U+0080-U+009F).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "term-utils/terminal_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string safe = fenko::term_utils::terminal_safe(bytes);
  std::size_t growth = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      growth += 1;
    } else if (byte == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
      growth += 2;
      ++i;
    }
  }
  FUZZ_CHECK(safe.size() == bytes.size() + growth);
  for (std::size_t i = 0; i < safe.size(); ++i) {
    const auto byte = static_cast<unsigned char>(safe[i]);
    FUZZ_CHECK(byte >= 0x20 || byte == '\n' || byte == '\t');
    FUZZ_CHECK(byte != 0x7F);
    if (byte == 0xC2 && i + 1 < safe.size()) {
      const auto next = static_cast<unsigned char>(safe[i + 1]);
      FUZZ_CHECK(next < 0x80 || next > 0x9F);
    }
  }
  if (fenko::is_utf8(bytes)) FUZZ_CHECK(fenko::is_utf8(safe));
  FUZZ_CHECK(fenko::term_utils::terminal_safe(safe) == safe);
  return 0;
}
