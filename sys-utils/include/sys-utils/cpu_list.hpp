// The CPU list that chcpu reads from its options and from the kernel's
// online and present files: comma-separated numbers and "a-b" ranges, read
// leniently (bad items are skipped). Ranges are kept as ranges, sorted and
// merged, and never expanded in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace fenko::sys_utils::cpu {

struct CpuRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;  // inclusive
  bool operator==(const CpuRange&) const = default;
};

struct CpuList {
  // Every CPU named, as sorted ranges that neither overlap nor touch.
  std::vector<CpuRange> ranges;
  // The numbers that an item named alone, sorted and distinct.
  std::vector<std::uint32_t> singles;

  // How many distinct CPUs the list names (up to 2^32).
  std::uint64_t count() const;
  // The highest CPU named; no value for an empty list.
  std::optional<std::uint32_t> highest() const;
};

// Splits at ",", trims each item, skips empty and bad items. An item with a
// "-" is a range split at its first "-": both halves trimmed and strict
// unsigned 32-bit decimal numbers, the end not below the start; any other item
// is one such number.
CpuList parse_cpu_ranges(std::string_view text);

// Calls `visit` for the CPUs to act on, in ascending order: every CPU of a
// range up to `bound`, and every number named alone, however high.
void for_each_cpu(const CpuList& list, std::uint32_t bound, const std::function<void(std::uint32_t)>& visit);

}  // namespace fenko::sys_utils::cpu
