/*
 * Parses the hexadecimal memory block size and finds the MemTotal figure, either in whole text or
 * line by line from a descriptor. The last MemTotal line wins, and its number is returned as
 * written, without applying the unit.
 */
#include "sys-utils/meminfo.hpp"

#include <vector>

#include "fenko/text.hpp"

namespace fenko::sys_utils::memory {

// Only hex digits are accepted, with no "0x" and no white space: "8000000" gives 134217728.
std::optional<std::uint64_t> parse_block_size(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = fenko::hex_digit_value(c);
    if (!digit) return std::nullopt;
    // The top four bits must be free before the shift, or they would be lost. Leading zeros don't
    // count against this.
    if (value > (UINT64_MAX >> 4)) return std::nullopt;
    value = value << 4 | *digit;
  }
  return value;
}

// No value means some other line; a MemTotal line without a usable number gives 0.
std::optional<std::uint64_t> mem_total_line(std::string_view line) {
  if (!line.starts_with("MemTotal:")) return std::nullopt;
  const std::vector<std::string_view> words = fenko::split_white(line);
  if (words.size() < 2) return 0;
  return fenko::parse_u64(words[1]).value_or(0);
}

std::uint64_t parse_mem_total(std::string_view text) {
  std::uint64_t total = 0;
  for (std::string_view line : fenko::lines_of(text))
    if (auto value = mem_total_line(line)) total = *value;
  return total;
}

std::uint64_t read_mem_total(int fd) {
  std::uint64_t total = 0;
  fenko::LineReader reader(fd);
  for (;;) {
    auto line = reader.next();
    // A read error gives 0 even if a total was already found.
    if (!line) return 0;
    if (!*line) return total;
    if (auto value = mem_total_line(**line)) total = *value;
  }
}

}  // namespace fenko::sys_utils::memory
