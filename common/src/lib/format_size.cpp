#include "common/format_size.hpp"

#include <fmt/format.h>

namespace fenko {

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{}B", bytes);
  constexpr char kUnits[] = {'K', 'M', 'G', 'T', 'P'};
  constexpr double kStep = 1.0 / 1024;  // exact, so multiplying divides exactly
  // Counts above 2^53 round to the nearest double here; that is intended.
  double value = static_cast<double>(bytes) * kStep;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < sizeof kUnits) {
    value *= kStep;
    ++unit;
  }
  if (value >= 1024.0) return fmt::format("{:.1f}E", value * kStep);
  // value is below 1024 here, so the integer conversion is exact.
  auto whole = static_cast<std::uint64_t>(value);
  if (value == static_cast<double>(whole)) return fmt::format("{}{}", whole, kUnits[unit]);
  return fmt::format("{:.1f}{}", value, kUnits[unit]);
}

}  // namespace fenko
