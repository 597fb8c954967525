/*
 * Converts a sector count given as text to bytes, and selects a disk's partitions from a list of
 * entry names by prefix.
 */
#include "misc-utils/block_listing.hpp"

#include "fenko/text.hpp"

namespace fenko::misc_utils::lsblk {

// Text that does not parse counts as 0 sectors; "8" gives 4096.
std::uint64_t size_bytes(std::string_view sectors) {
  return parse_u64(sectors).value_or(0) * 512;
}

std::vector<std::string> partition_names(std::string_view disk, std::span<const std::string> entries) {
  std::vector<std::string> parts;
  for (const std::string& entry : entries) {
    std::string part = utf8_lossy(entry);
    if (part.starts_with(disk)) parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace fenko::misc_utils::lsblk
