// Timing lines of any UTF-8 text: a line is used only with two or more
// fields, its pause is one of the three kinds with its nanoseconds below a
// second, and a line the recorder writes reads back as it was written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "term-utils/timing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(bytes)) return 0;
  for (std::string_view line : fenko::lines_of(bytes)) {
    const auto entry = fenko::term_utils::timing::parse_timing_line(line);
    FUZZ_CHECK(entry.has_value() == (fenko::split_white(line).size() >= 2));
    if (!entry) continue;
    for (double divisor : {1.0, 0.0, -1.0, 1e-300}) {
      const auto pause = fenko::term_utils::timing::pause_for(entry->delay, divisor);
      FUZZ_CHECK(pause.nanoseconds < 1'000'000'000u);
      if (pause.kind != fenko::term_utils::timing::Pause::Kind::sleep)
        FUZZ_CHECK(pause.seconds == 0 && pause.nanoseconds == 0);
    }
    if (entry->delay >= 0 && entry->delay < 1e9) {
      const std::string written = fenko::term_utils::timing::format_timing_line(entry->delay, entry->length);
      const auto again = fenko::term_utils::timing::parse_timing_line(written);
      FUZZ_CHECK(again.has_value() && again->length == entry->length);
    }
  }
  return 0;
}
