// The terminal driver table on any bytes: never more ranges than lines, each
// range ordered, and each range's own ends found terminal devices when the
// numbers fit a device number.
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "term-utils/tty_drivers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto ranges = fenko::term_utils::parse_tty_drivers(bytes);
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  FUZZ_CHECK(ranges.size() <= lines);
  for (const auto& range : ranges) {
    FUZZ_CHECK(range.first_minor <= range.last_minor);
    if (range.major < 4096 && range.last_minor < (1u << 20)) {
      FUZZ_CHECK(fenko::term_utils::is_terminal_device(makedev(range.major, range.first_minor), ranges));
      FUZZ_CHECK(fenko::term_utils::is_terminal_device(makedev(range.major, range.last_minor), ranges));
    }
  }
  return 0;
}
