// The kernel log reader over the text the kernel gives (invalid UTF-8 made
// U+FFFD first, as the program does): a priority prefix is "<N>" at the start
// with level and facility in range and the rest of the line as its text; a
// stamp's rest is the end of the text with no white space before it; the
// filter lists add exactly what their items add one by one; the seconds of a
// date are never negative.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/kernel_log.hpp"

namespace kl = fenko::sys_utils::kernel_log;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text = fenko::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes), size));
  for (std::string_view line : fenko::lines_of(text)) {
    const kl::Prefixed p = kl::split_prefix(line);
    FUZZ_CHECK(line.ends_with(p.text));
    if (p.priority) {
      FUZZ_CHECK(line.starts_with('<') && p.text.size() < line.size());
      FUZZ_CHECK(line[line.size() - p.text.size() - 1] == '>');
      FUZZ_CHECK(p.priority->level < 8 && p.priority->facility < 16);
    } else {
      FUZZ_CHECK(p.text.size() == line.size());
    }
    if (const auto stamp = kl::find_stamp(p.text)) {
      FUZZ_CHECK(p.text.ends_with(stamp->rest));
      FUZZ_CHECK(fenko::trim(stamp->rest).data() == stamp->rest.data() || stamp->rest.empty());
      FUZZ_CHECK(p.text.substr(0, p.text.size() - stamp->rest.size()).find(']') != std::string_view::npos);
      FUZZ_CHECK(kl::wall_seconds(stamp->seconds, 1e9, 5) >= 0);
    }
    unsigned levels = 0, facilities = 0;
    std::string_view rest = line;
    for (;;) {
      const auto comma = rest.find(',');
      levels |= kl::level_set(rest.substr(0, comma));
      facilities |= kl::facility_set(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    FUZZ_CHECK(kl::level_set(line) == levels && kl::facility_set(line) == facilities);
  }
  return 0;
}
