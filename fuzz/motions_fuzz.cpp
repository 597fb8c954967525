// The grid of col on any text: at least one line and no more than one per
// line feed plus one (exactly that many with the reverse line feed ignored),
// no motion character left in a cell, and every written line UTF-8 ending in
// its one newline without white space before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/motions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(bytes)) return 0;
  const std::size_t feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  for (const bool forward : {false, true}) {
    const auto grid =
        fenko::text::resolve_motions(bytes, {.no_backspaces = !forward, .forward_only = forward});
    FUZZ_CHECK(!grid.empty());
    FUZZ_CHECK(grid.size() <= feeds + 1);
    if (forward) FUZZ_CHECK(grid.size() == feeds + 1);
    for (const std::u32string& line : grid) {
      FUZZ_CHECK(line.find_first_of(U"\a\b\t\n\r\x1b") == std::u32string::npos);
      const std::string text = fenko::text::grid_line_text(line);
      FUZZ_CHECK(fenko::is_utf8(text));
      FUZZ_CHECK(text.ends_with('\n') && text.find('\n') == text.size() - 1);
      const std::u32string chars = fenko::utf8_decode(std::string_view(text).substr(0, text.size() - 1));
      FUZZ_CHECK(chars.empty() || !fenko::is_white_space(chars.back()));
    }
  }
  return 0;
}
