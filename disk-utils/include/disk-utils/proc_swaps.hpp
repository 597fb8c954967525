// The kernel's table of active swap areas, /proc/swaps: a heading line, then
// one line per area with white-space-separated fields
// "Filename Type Size Used Priority" (sizes in KiB).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::disk_utils::swap {

inline constexpr std::string_view kProcSwaps = "/proc/swaps";

// One active swap area as the table lists it.
struct ActiveSwap {
  std::string name;
  std::string type;
  std::uint64_t size = 0;  // KiB
  std::uint64_t used = 0;  // KiB

  bool operator==(const ActiveSwap&) const = default;
};

// Every line after the heading that holds at least four fields; a size that is
// not a strict unsigned number counts as 0. Text that is not UTF-8 is an empty
// table.
std::vector<ActiveSwap> parse_active_swaps(std::string_view text);
// The table read from `path`; an unreadable table is empty.
std::vector<ActiveSwap> read_active_swaps(const std::string& path = std::string(kProcSwaps));

// The first field of every line after the heading that holds a field. Text
// that is not UTF-8 is an empty list.
std::vector<std::string> parse_active_swap_names(std::string_view text);
// The names read from `path`; an unreadable table is empty.
std::vector<std::string> active_swap_names(const std::string& path = std::string(kProcSwaps));

}  // namespace fenko::disk_utils::swap
