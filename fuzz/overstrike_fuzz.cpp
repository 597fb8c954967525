// The overstrike rule on any line: the text is UTF-8 without trailing white
// space and no longer than the line, the marker line holds only blanks and
// "-" and ends in "-", hiding underlines changes only the markers, and the
// line as written is what the plain model of colcrt writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../text-utils/tests/text_models.hpp"
#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/overstrike.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(bytes)) return 0;
  const auto shown = fenko::text_utils::resolve_overstrikes(bytes, true);
  const auto plain = fenko::text_utils::resolve_overstrikes(bytes, false);
  FUZZ_CHECK(fenko::is_utf8(shown.text));
  FUZZ_CHECK(shown.text.size() <= bytes.size());
  const std::u32string text = fenko::utf8_decode(shown.text);
  FUZZ_CHECK(text.empty() || !fenko::is_white_space(text.back()));
  FUZZ_CHECK(shown.markers.find_first_not_of(" -") == std::string::npos);
  FUZZ_CHECK(shown.markers.empty() || shown.markers.back() == '-');
  FUZZ_CHECK(shown.markers.size() <= fenko::utf8_decode(bytes).size());
  FUZZ_CHECK(plain.text == shown.text);
  FUZZ_CHECK(plain.markers.empty());
  for (const bool show : {true, false}) {
    std::string written;
    fenko::text_utils::append_overstruck(bytes, show, written);
    FUZZ_CHECK(written == fenko::text_test::model_colcrt_line(bytes, show));
  }
  return 0;
}
