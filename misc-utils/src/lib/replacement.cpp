/*
 * Expands group references in a replacement text: $1, $name, ${name}, and $$ for a dollar sign.
 * expand_replacement scans from left to right and copies other characters as they are, while
 * group_text looks up the text of a reference. A reference to an unknown or unmatched group
 * expands to nothing, and group text is not scanned again.
 */
#include "misc-utils/replacement.hpp"

namespace fenko::misc_utils {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view group_text(std::span<const std::optional<std::string_view>> groups,
                            const std::map<std::string, int>& named, std::string_view name) {
  std::size_t index = 0;
  // A name made of digits is a group number, any other is looked up in the map. Callers pass at
  // least one character; an empty name would count as digits and give group 0.
  if (name.find_first_not_of("0123456789") == std::string_view::npos) {
    for (const char c : name) {
      index = index * 10 + static_cast<std::size_t>(c - '0');
      // Checking after each digit stops a long number before index can overflow.
      if (index >= groups.size()) return {};
    }
  } else {
    const auto found = named.find(std::string(name));
    if (found == named.end() || found->second < 0) return {};
    index = static_cast<std::size_t>(found->second);
  }
  // Catches a named index beyond the groups and a group that took no part in the match.
  if (index >= groups.size() || !groups[index]) return {};
  return *groups[index];
}

}  // namespace

std::string expand_replacement(std::string_view replacement,
                               std::span<const std::optional<std::string_view>> groups,
                               const std::map<std::string, int>& named) {
  std::string out;
  std::size_t i = 0;
  while (i < replacement.size()) {
    const char c = replacement[i];
    // A dollar sign at the very end is literal, and this test also keeps the read of the next
    // character in range.
    if (c != '$' || i + 1 == replacement.size()) {
      out += c;
      ++i;
      continue;
    }
    const char next = replacement[i + 1];
    if (next == '$') {
      out += '$';
      i += 2;
    } else if (next == '{') {
      const std::size_t close = replacement.find('}', i + 2);
      // With no closing brace or no name, only the dollar sign is copied and the scan goes on at
      // the brace, so "${}" comes out unchanged.
      if (close == std::string_view::npos || close == i + 2) {
        out += '$';
        ++i;
        continue;
      }
      out += group_text(groups, named, replacement.substr(i + 2, close - i - 2));
      i = close + 1;
    } else if (is_name_char(next)) {
      // The longest run of name characters is taken: "$1a" asks for a group named 1a, while
      // "${1}a" is group 1 followed by a.
      std::size_t end = i + 1;
      while (end < replacement.size() && is_name_char(replacement[end])) ++end;
      out += group_text(groups, named, replacement.substr(i + 1, end - i - 1));
      i = end;
    } else {
      out += '$';
      ++i;
    }
  }
  return out;
}

}  // namespace fenko::misc_utils
