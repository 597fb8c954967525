/*
 * Parses a partition range, where a lone number means a range of one: "5" gives {5, 5} and "2:4"
 * gives {2, 4}; either part failing to parse fails the whole.
 */
#include "disk-utils/partition_range.hpp"

#include "fenko/text.hpp"

namespace fenko::disk_utils::partx {

std::optional<Range> parse_range(std::string_view text) {
  const auto colon = text.find(':');
  const auto first = parse_u32(text.substr(0, colon));
  if (!first) return std::nullopt;
  if (colon == std::string_view::npos) return Range{*first, *first};
  const auto last = parse_u32(text.substr(colon + 1));
  if (!last) return std::nullopt;
  return Range{*first, *last};
}

}  // namespace fenko::disk_utils::partx
