// Interrupt rows as the interrupt programs show them: the order by total and
// the rate per second between two frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "irq-utils/irq_utils.hpp"

namespace fenko::sys_utils::irq_rate {

// Largest total first; equal totals keep their order.
void sort_by_total(std::vector<IrqInfo>& list);

// The divisor of a frame: the elapsed time in seconds, at least 0.001.
double frame_seconds(std::uint64_t elapsed_nanoseconds);

// The rate of a counter: its rise since `previous` (none: the counter itself,
// so a first sight gives 0; a counter that went down gives 0) divided by
// `seconds`, truncated toward zero; a quotient beyond 2^64-1 is 2^64-1.
std::uint64_t rate(std::uint64_t total, std::optional<std::uint64_t> previous, double seconds);

// The totals of the frames so far by interrupt (IrqInfo::irq): each frame's
// rows are added in order, so a later row or frame wins.
using Totals = std::unordered_map<std::string, std::uint64_t>;
void remember_totals(Totals& totals, const std::vector<IrqInfo>& list);

// The rate of each row of a frame, in its order: rate() of its total against
// the interrupt's entry in `previous` (none when it has no entry).
std::vector<std::uint64_t> frame_rates(const std::vector<IrqInfo>& list, const Totals& previous,
                                       double seconds);

}  // namespace fenko::sys_utils::irq_rate
