// The grid of col on any text: at least one line and no more than one per
// line feed plus one (exactly that many with the reverse line feed ignored),
// no motion character left in a line, every written line UTF-8 without white
// space at its end, and all of it what the plain model of col writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../text-utils/tests/text_models.hpp"
#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/motions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(bytes)) return 0;
  const std::size_t feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  for (const bool forward : {false, true}) {
    const fenko::text_utils::MotionGrid grid(bytes, {.no_backspaces = !forward, .forward_only = forward});
    FUZZ_CHECK(grid.lines() >= 1);
    FUZZ_CHECK(grid.lines() <= feeds + 1);
    if (forward) FUZZ_CHECK(grid.lines() == feeds + 1);
    std::string written, scratch;
    for (std::size_t i = 0; i < grid.lines(); ++i) {
      const std::string_view line = grid.line_text(i, scratch);
      FUZZ_CHECK(line.find_first_of("\a\b\t\n\r\x1b") == std::string_view::npos);
      FUZZ_CHECK(fenko::is_utf8(line));
      FUZZ_CHECK(fenko::trim_end(line).size() == line.size());
      written.append(line);
      written.push_back('\n');
    }
    FUZZ_CHECK(written == fenko::text_test::model_col(bytes, !forward, forward));
  }
  return 0;
}
