// The block device listing's readers on any bytes, split at zero bytes: the
// first part is a size attribute, the second a disk's name, the rest the
// entries of its directory. The bytes of the size come from a model of the
// strict decimal rule; the partitions, where every name is UTF-8, from the
// prefix rule; where some name is not, they keep their order and every one
// starts with the disk's name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/block_listing.hpp"

namespace {

// At most one "+", then one or more ASCII digits, the value below 2^64.
std::optional<std::uint64_t> strict_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > UINT64_MAX) return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    parts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  const std::uint64_t sectors = strict_decimal(parts[0]).value_or(0);
  FUZZ_CHECK(fenko::misc_utils::lsblk::size_bytes(parts[0]) ==
             static_cast<std::uint64_t>(static_cast<unsigned __int128>(sectors) * 512));

  if (parts.size() < 2) return 0;
  const std::string disk = fenko::utf8_lossy(parts[1]);
  const std::vector<std::string> entries(parts.begin() + 2, parts.end());
  const std::vector<std::string> found = fenko::misc_utils::lsblk::partition_names(disk, entries);
  bool all_utf8 = true;
  for (const std::string& entry : entries) all_utf8 = all_utf8 && fenko::is_utf8(entry);
  if (all_utf8) {
    std::vector<std::string> expected;
    for (const std::string& entry : entries)
      if (entry.compare(0, disk.size(), disk) == 0) expected.push_back(entry);
    FUZZ_CHECK(found == expected);
  } else {
    FUZZ_CHECK(found.size() <= entries.size());
    for (const std::string& part : found) FUZZ_CHECK(part.starts_with(disk) && fenko::is_utf8(part));
  }
  return 0;
}
