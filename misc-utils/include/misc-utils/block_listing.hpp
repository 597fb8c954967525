// What the block device listing reads from the kernel's block directory: the
// bytes of a size attribute, and the partitions among the
// entries of a disk's directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::misc_utils::lsblk {

// The bytes a `size` attribute (a count of 512-byte sectors) stands for: a
// text that is no strict unsigned decimal number counts 0 sectors, and the
// count is taken modulo 2^64.
std::uint64_t size_bytes(std::string_view sectors);

// The partitions of `disk` among the entry names of its directory, in the
// order given: each name made UTF-8 (bytes that are not replaced by U+FFFD),
// kept when it starts with the disk's name.
std::vector<std::string> partition_names(std::string_view disk, std::span<const std::string> entries);

}  // namespace fenko::misc_utils::lsblk
