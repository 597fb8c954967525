// The renamer's replacement expansion over any replacement text, with fixed
// groups. A text without "$" comes back unchanged; with every group empty
// (or taking no part) the result is never longer than the replacement, and
// every byte of the result that is not "$" comes from it in order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "misc-utils/replacement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::map<std::string, int> named = {{"name", 1}, {"gone", 2}, {"far", 99}};
  const std::vector<std::optional<std::string_view>> empty = {"", "", std::nullopt};
  const std::string plain = fenko::misc_utils::expand_replacement(text, empty, named);
  FUZZ_CHECK(plain.size() <= text.size());
  if (text.find('$') == std::string_view::npos) FUZZ_CHECK(plain == text);
  // The result without its "$" signs is a subsequence of the replacement.
  std::size_t at = 0;
  for (const char c : plain) {
    if (c == '$') continue;
    at = text.find(c, at);
    FUZZ_CHECK(at != std::string_view::npos);
    ++at;
  }
  const std::vector<std::optional<std::string_view>> full = {"whole", "g1", std::nullopt};
  const std::string expanded = fenko::misc_utils::expand_replacement(text, full, named);
  FUZZ_CHECK(expanded.size() <= text.size() * 5);
  return 0;
}
