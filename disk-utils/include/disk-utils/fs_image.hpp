// What the filesystem image builders share: little-endian fields written into
// the bytes of an image, the size of the target in blocks, and the time stamp
// they record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fenko::fs_image {

// The low 16 bits, or all 32 bits, of `value`, little-endian at byte `at`.
void put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value);
void put32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value);

// The whole blocks of `block_size` bytes in what stat reports for `path`
// (symbolic links followed); `fallback` when stat fails or reports a size of
// 0, as a block device does.
std::uint64_t size_in_blocks(const std::string& path, std::uint64_t block_size, std::uint64_t fallback);

// The current time in whole seconds since 1970, low 32 bits; 0 when the clock
// reads earlier.
std::uint32_t time_stamp();

}  // namespace fenko::fs_image
