/*
 * Converts zram settings between text and values: parse_size reads a size with an optional unit
 * letter, format_disksize writes one, and the two _text functions turn a device attribute that may
 * be absent into something to show.
 */
#include "disk-utils/zram.hpp"

#include "fenko/bytes.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::zram {

std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::string_view number = trim(text);
  std::uint64_t multiplier = 1;
  if (!number.empty()) {
    const char last = number.back();
    if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')) {
      constexpr std::string_view kSuffixes = "kmgt";  // 2^10, 2^20, 2^30, 2^40
      // Setting bit 0x20 lowers an ASCII letter, so "16M" finds 'm' at index 1 and is multiplied
      // by 2^20.
      const auto step = kSuffixes.find(static_cast<char>(last | 0x20));
      if (step == std::string_view::npos) return std::nullopt;
      multiplier = std::uint64_t{1} << (10 * (step + 1));
      number.remove_suffix(1);
    }
  }
  const auto value = parse_u64(number);
  if (!value) return std::nullopt;
  return checked_mul(*value, multiplier);
}

// The largest unit that fits is used and the remainder dropped: 1536 bytes show as "1K".
std::string format_disksize(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30)) return std::to_string(bytes >> 30) + "G";
  if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + "M";
  if (bytes >= (std::uint64_t{1} << 10)) return std::to_string(bytes >> 10) + "K";
  return std::to_string(bytes) + "B";
}

std::string disksize_text(const std::optional<std::string>& attribute) {
  if (!attribute) return "0";
  const auto bytes = parse_u64(*attribute);
  if (!bytes) return "0";
  return format_disksize(*bytes);
}

std::string algorithm_text(const std::optional<std::string>& attribute) {
  if (!attribute) return "lzo";
  for (std::string_view word : split_white(*attribute)) {
    // The algorithm in use stands in brackets: "lzo [lz4] zstd" gives "lz4".
    if (!word.starts_with('[') || !word.ends_with(']')) continue;
    const auto first = word.find_first_not_of("[]");
    if (first == std::string_view::npos) return "";
    return std::string(word.substr(first, word.find_last_not_of("[]") - first + 1));
  }
  // With no word in brackets the attribute comes back unchanged.
  return *attribute;
}

}  // namespace fenko::disk_utils::zram
