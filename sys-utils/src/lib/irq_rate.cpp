/*
 * Turns interrupt totals into rates per second between two frames. frame_rates compares the
 * current list with the remembered totals, so remember_totals must run after it; run first, it
 * would make every rise 0.
 */
#include "sys-utils/irq_rate.hpp"

#include <algorithm>
#include <limits>

namespace fenko::sys_utils::irq_rate {

// The sort is stable, so entries with equal totals keep their order and don't swap places.
void sort_by_total(std::vector<IrqInfo>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const IrqInfo& a, const IrqInfo& b) { return a.total > b.total; });
}

// The floor of one millisecond keeps the division in rate away from zero.
double frame_seconds(std::uint64_t elapsed_nanoseconds) {
  const double seconds = static_cast<double>(elapsed_nanoseconds) / 1e9;
  return seconds < 0.001 ? 0.001 : seconds;
}

// A first sighting or a total that fell gives 0. From 1000 to 1500 in 2 seconds gives 250.
std::uint64_t rate(std::uint64_t total, std::optional<std::uint64_t> previous, double seconds) {
  const std::uint64_t before = previous.value_or(total);
  const std::uint64_t rise = total > before ? total - before : 0;
  const double quotient = static_cast<double>(rise) / seconds;
  // 2^64 is the first value beyond the range.
  if (quotient >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(quotient);
}

// Entries absent from the list keep their older totals.
void remember_totals(Totals& totals, const std::vector<IrqInfo>& list) {
  for (const auto& info : list) totals[info.irq] = info.total;
}

// The results follow the list's order, rates[i] belonging to list[i], so any sorting has to come
// first.
std::vector<std::uint64_t> frame_rates(const std::vector<IrqInfo>& list, const Totals& previous,
                                       double seconds) {
  std::vector<std::uint64_t> rates;
  rates.reserve(list.size());
  for (const auto& info : list) {
    const auto it = previous.find(info.irq);
    rates.push_back(
        rate(info.total, it == previous.end() ? std::nullopt : std::optional(it->second), seconds));
  }
  return rates;
}

}  // namespace fenko::sys_utils::irq_rate
