/*
 * Turns CPU lists such as "0-3,8" into merged ranges, and counts or visits the CPUs in them.
 * parse_cpu_ranges leaves the ranges ascending and disjoint, and the other functions depend on
 * that. It also keeps the numbers that were written alone, which for_each_cpu needs for CPUs above
 * its bound.
 */
#include "sys-utils/cpu_list.hpp"

#include <algorithm>

#include "fenko/text.hpp"

namespace fenko::sys_utils::cpu {

// Widened to 64 bits before the sum: 0-4294967295 holds 4294967296 CPUs, one more than 32 bits can
// carry.
std::uint64_t CpuList::count() const {
  std::uint64_t n = 0;
  for (const CpuRange& r : ranges) n += std::uint64_t{r.last} - r.first + 1;
  return n;
}

std::optional<std::uint32_t> CpuList::highest() const {
  if (ranges.empty()) return std::nullopt;
  return ranges.back().last;
}

// Items that don't parse and reversed ranges such as "3-1" are dropped silently. "0-3, 2,5,5"
// gives the ranges 0-3 and 5-5 and the singles 2 and 5.
CpuList parse_cpu_ranges(std::string_view text) {
  std::vector<CpuRange> items;
  CpuList list;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = fenko::trim(text.substr(0, comma));
    if (!item.empty()) {
      const std::size_t dash = item.find('-');
      if (dash != std::string_view::npos) {
        const auto first = fenko::parse_u32(fenko::trim(item.substr(0, dash)));
        const auto last = fenko::parse_u32(fenko::trim(item.substr(dash + 1)));
        if (first && last && *first <= *last) items.push_back({*first, *last});
      } else if (const auto n = fenko::parse_u32(item)) {
        items.push_back({*n, *n});
        list.singles.push_back(*n);
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }

  std::sort(items.begin(), items.end(),
            [](const CpuRange& a, const CpuRange& b) { return a.first < b.first; });
  // The sum in the test below is 64-bit, since a last of 4294967295 plus 1 would wrap to 0 in 32
  // bits.
  for (const CpuRange& r : items) {
    // Merged with the one before when it overlaps or touches it.
    if (!list.ranges.empty() && std::uint64_t{r.first} <= std::uint64_t{list.ranges.back().last} + 1)
      list.ranges.back().last = std::max(list.ranges.back().last, r.last);
    else
      list.ranges.push_back(r);
  }
  std::sort(list.singles.begin(), list.singles.end());
  list.singles.erase(std::unique(list.singles.begin(), list.singles.end()), list.singles.end());
  return list;
}

// The bound is inclusive. With bound 5, "0-3,8" visits 0 to 3 and then 8, while "4-9" stops after
// 5.
void for_each_cpu(const CpuList& list, std::uint32_t bound, const std::function<void(std::uint32_t)>& visit) {
  for (const CpuRange& r : list.ranges) {
    if (r.first > bound) break;
    const std::uint32_t last = std::min(r.last, bound);
    // The end test follows the visit, because a test of cpu <= last would never fail when last is
    // 4294967295.
    for (std::uint32_t cpu = r.first;; ++cpu) {
      visit(cpu);
      if (cpu == last) break;
    }
  }
  // Numbers named alone above the bound come after everything below it.
  for (auto it = std::upper_bound(list.singles.begin(), list.singles.end(), bound); it != list.singles.end();
       ++it)
    visit(*it);
}

}  // namespace fenko::sys_utils::cpu
