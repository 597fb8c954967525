// The texts zramctl reads: the size given on its command line, and a zram
// device's "disksize" and "comp_algorithm" attributes as the listing shows
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenko::disk_utils::zram {

// "256M", " 1g ", "4096": white space trimmed, then a decimal number with an
// optional K, M, G or T (any case, 2^10 to 2^40) right after it; no value for
// anything else or when the bytes overflow 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view text);

// A byte count in the largest whole unit it reaches, rounded down: "3G",
// "1023M", "1K", "512B".
std::string format_disksize(std::uint64_t bytes);

// The listing's disk size from the attribute as read (trimmed): "0" when it
// is missing or not a strict unsigned number, else format_disksize.
std::string disksize_text(const std::optional<std::string>& attribute);

// The listing's algorithm from the attribute as read (trimmed): the first
// word that starts with "[" and ends with "]", every bracket at its two ends
// removed ("lzo [lzo-rle] zstd" gives "lzo-rle",
// "[]" gives ""); the whole text when no word is in brackets; "lzo" when the
// attribute is missing.
std::string algorithm_text(const std::optional<std::string>& attribute);

}  // namespace fenko::disk_utils::zram
