// The ISO-9660 primary volume descriptor: 2048 bytes at byte 32768 (logical
// sector 16). Type 1 and "CD001" at 0..5; the volume space size (blocks)
// little-endian at 80 and the logical block size little-endian at 128. Only
// those halves of the both-byte-order fields are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fenko::disk_utils::iso9660 {

inline constexpr std::uint64_t kDescriptorOffset = 32768;
inline constexpr std::size_t kDescriptorSize = 2048;

struct VolumeSize {
  std::uint32_t count = 0;       // logical blocks
  std::uint16_t block_size = 0;  // bytes per logical block

  bool operator==(const VolumeSize&) const = default;
};

// The size recorded in the descriptor's bytes; no value when fewer than
// kDescriptorSize bytes are given or the type and identifier are not those of
// a primary volume descriptor. Bytes after the descriptor are not looked at.
std::optional<VolumeSize> parse_volume_descriptor(std::span<const std::uint8_t> bytes);

// The descriptor read from the file or device at `path` (opened non-blocking,
// one positioned read); no value when it cannot be opened or read whole, or
// is not a primary volume descriptor.
std::optional<VolumeSize> read_volume_size(const std::string& path);

}  // namespace fenko::disk_utils::iso9660
