/*
 * Turns mask and list text into a 64-bit word, one bit per CPU, and back, and carries that word
 * into and out of the kernel's set. The parsers report no errors: parse_mask answers bad text with
 * a fixed mask, while parse_affinity_list drops what it can't read or counts it as 0. The
 * functions share no changing state and need no order of calls.
 */
#include "schedutils/cpuset.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "fenko/text.hpp"

namespace fenko::schedutils {

namespace {

constexpr std::uint64_t kBadMask = 0xff;
constexpr std::uint64_t kLastCpu = 63;

// CPUs first to last (last <= 63) as mask bits, without shifting by 64.
std::uint64_t cpu_range(std::uint64_t first, std::uint64_t last) {
  // For CPUs 2 to 4, upto_last is 0x1f and below_first 0x3, leaving 0x1c.
  const std::uint64_t upto_last = last == kLastCpu ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
  const std::uint64_t below_first = (std::uint64_t{1} << first) - 1;
  return upto_last & ~below_first;
}

}  // namespace

std::uint64_t parse_mask(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  // Removed after the prefixes, so "0x+3" is 3 while "+0x3" stops at the "x".
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return kBadMask;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = hex_digit_value(c);
    // A set bit in the top four would be lost by the shift below, so it is tested first. Leading
    // zeros pass, however many.
    if (!digit || value >> 60 != 0) return kBadMask;
    value = value << 4 | *digit;
  }
  return value;
}

std::uint64_t parse_affinity_list(std::string_view text) {
  std::uint64_t mask = 0;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = fenko::trim(text.substr(0, comma));
    if (const auto dash = item.find('-'); dash != std::string_view::npos) {
      // The first "-" splits: "1-2-3" has the end "2-3", which counts as 0, so nothing is added.
      const std::uint64_t first = fenko::parse_u64(fenko::trim(item.substr(0, dash))).value_or(0);
      const std::uint64_t last =
          std::min(fenko::parse_u64(fenko::trim(item.substr(dash + 1))).value_or(0), kLastCpu);
      // Also keeps cpu_range's shifts below 64, since last is at most 63.
      if (first <= last) mask |= cpu_range(first, last);
    } else if (const auto cpu = fenko::parse_u64(item); cpu && *cpu <= kLastCpu) {
      mask |= std::uint64_t{1} << *cpu;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return mask;
}

std::string mask_to_cpu_list(std::uint64_t mask) {
  std::string list;
  std::uint64_t cpu = 0;
  while (cpu <= kLastCpu) {
    if ((mask >> cpu & 1) == 0) {
      ++cpu;
      continue;
    }
    // Mask 0xaf gives the run 0 to 3, then 5 and 7 alone: "0-3,5,7".
    std::uint64_t last = cpu;
    while (last < kLastCpu && (mask >> (last + 1) & 1) != 0) ++last;
    if (!list.empty()) list += ',';
    list += last == cpu ? fmt::format("{}", cpu) : fmt::format("{}-{}", cpu, last);
    cpu = last + 1;
  }
  return list;
}

std::string mask_to_hex(std::uint64_t mask) {
  return fmt::format("{:x}", mask);
}

cpu_set_t to_cpu_set(std::uint64_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned cpu = 0; cpu <= kLastCpu; ++cpu)
    if ((mask >> cpu & 1) != 0) CPU_SET(cpu, &set);
  return set;
}

std::uint64_t to_mask(const cpu_set_t& set) {
  std::uint64_t mask = 0;
  for (unsigned cpu = 0; cpu <= kLastCpu; ++cpu)
    if (CPU_ISSET(cpu, &set)) mask |= std::uint64_t{1} << cpu;
  return mask;
}

}  // namespace fenko::schedutils
