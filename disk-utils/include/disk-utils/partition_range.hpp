// The partition range partx takes with --nr: "N" or "FIRST:LAST".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenko::disk_utils::partx {

struct Range {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool operator==(const Range&) const = default;
};

// "N" (first and last both N) or "FIRST:LAST" split at the first colon, each
// a strict unsigned 32-bit decimal number (ASCII digits after at most one
// "+"); the order of the two is not checked. No value for anything else.
std::optional<Range> parse_range(std::string_view text);

}  // namespace fenko::disk_utils::partx
