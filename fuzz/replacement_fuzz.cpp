// The renamer's replacement expansion over any replacement text. The first
// byte chooses how many groups there are (0 to 5) and which take part; the
// rest is the replacement, expanded by a model of the rule written here and
// compared with the expansion. Besides, with every group empty or taking no
// part, a text without "$" comes back unchanged, the result is never longer
// than the replacement, and every byte of the result that is not "$" comes
// from it in order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "misc-utils/replacement.hpp"

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text a group name stands for: digits only name a group by number
// (leading zeros allowed), any other name goes through the named groups; a
// group that does not exist or took no part stands for nothing.
std::string model_group(const std::vector<std::optional<std::string_view>>& groups,
                        const std::map<std::string, int>& named, const std::string& name) {
  bool digits = true;
  for (const char c : name) digits = digits && c >= '0' && c <= '9';
  long long number = -1;
  if (digits) {
    number = 0;
    for (const char c : name) {
      number = number * 10 + (c - '0');
      if (number > 1000) return "";
    }
  } else if (const auto it = named.find(name); it != named.end()) {
    number = it->second;
  }
  if (number < 0 || number >= static_cast<long long>(groups.size())) return "";
  const auto& group = groups[static_cast<std::size_t>(number)];
  return group ? std::string(*group) : "";
}

std::string model_expand(std::string_view text, const std::vector<std::optional<std::string_view>>& groups,
                         const std::map<std::string, int>& named) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t dollar = text.find('$', at);
    out.append(text.substr(at, dollar - at));
    if (dollar == std::string_view::npos) break;
    const std::string_view after = text.substr(dollar + 1);
    if (after.starts_with('$')) {
      out += '$';
      at = dollar + 2;
    } else if (after.starts_with('{') && after.find('}') != std::string_view::npos && after.find('}') > 1) {
      const std::size_t close = after.find('}');
      out += model_group(groups, named, std::string(after.substr(1, close - 1)));
      at = dollar + 1 + close + 1;
    } else if (!after.empty() && name_char(after[0])) {
      std::size_t n = 0;
      while (n < after.size() && name_char(after[n])) ++n;
      out += model_group(groups, named, std::string(after.substr(0, n)));
      at = dollar + 1 + n;
    } else {
      out += '$';
      at = dollar + 1;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::map<std::string, int> named = {{"name", 1}, {"gone", 2}, {"far", 99}, {"neg", -1},
                                            {"_", 0},    {"9x", 3},   {"a b", 4}};

  const std::array<std::string_view, 5> texts = {"<0>", "g1", "$1", "", "${0}"};
  std::vector<std::optional<std::string_view>> groups;
  const std::size_t count = static_cast<std::size_t>(data[0] >> 5) % 6;
  for (std::size_t i = 0; i < count; ++i)
    groups.push_back((data[0] >> i & 1) != 0 ? std::optional(texts[i]) : std::nullopt);
  FUZZ_CHECK(fenko::misc_utils::expand_replacement(text, groups, named) == model_expand(text, groups, named));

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
  return 0;
}
