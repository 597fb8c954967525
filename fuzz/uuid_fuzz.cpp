// UUID text parsing: a parsed UUID's text form parses to the same UUID, and a
// 36-character text form is that text in lower case.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/uuid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto uuid = fenko::parse_uuid(text);
  if (!uuid) return 0;
  const std::string shown = uuid->text();
  FUZZ_CHECK(shown.size() == 36);
  FUZZ_CHECK(shown.find_first_not_of("0123456789abcdef-") == std::string::npos);
  FUZZ_CHECK(fenko::parse_uuid(shown) == uuid);
  if (text.size() == 36) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(lower == shown);
  }
  FUZZ_CHECK(size == 32 || size == 36 || size == 38 || size == 45);
  return 0;
}
