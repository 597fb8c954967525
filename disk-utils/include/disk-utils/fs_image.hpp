// What the filesystem image builders share: the size of the target in blocks,
// and the time stamp they record.
#pragma once

#include <cstdint>
#include <string>

namespace fenko::disk_utils::fs_image {

// The whole blocks of `block_size` bytes in what stat reports for `path`
// (symbolic links followed); `fallback` when stat fails or reports a size of
// 0, as a block device does.
std::uint64_t size_in_blocks(const std::string& path, std::uint64_t block_size, std::uint64_t fallback);

// The current time in whole seconds since 1970, low 32 bits; 0 when the clock
// reads earlier.
std::uint32_t time_stamp();

}  // namespace fenko::disk_utils::fs_image
