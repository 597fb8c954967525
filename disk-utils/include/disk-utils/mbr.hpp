// The MBR sector: reading the head of a device, telling its label type,
// decoding the four primary partition entries and building a fresh sector.
//
// Sector 0 of a disk (512 bytes): boot code area 0..445, four 16-byte
// partition entries at 446, 462, 478 and 494, boot signature 0x55 0xAA at
// 510..511. The 8 bytes after it (512..519) hold "EFI PART" on a GPT disk.
// Numbers are unsigned little-endian; sectors are 512 bytes everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"

namespace fenko::disk_utils::mbr {

inline constexpr std::size_t kSectorSize = 512;
// The MBR sector plus the GPT header signature after it.
inline constexpr std::size_t kHeadSize = 520;

using Sector = std::array<std::uint8_t, kSectorSize>;

// The first bytes of a device or image file (at most kHeadSize) and its total
// length in bytes.
struct DeviceHead {
  std::vector<std::uint8_t> bytes;
  std::uint64_t length = 0;
};

// Opens the path read-only and non-blocking, finds the length by seeking to
// the end, then reads at most kHeadSize bytes from offset 0. Objects whose end
// cannot be found by seeking (pipes) give the seek error; nothing blocks.
Result<DeviceHead> read_device_head(const std::string& path);

// The first sector of the head; bytes the head does not hold read as zero.
Sector first_sector(const DeviceHead& head);

enum class LabelType { gpt, dos, unknown };
std::string_view label_name(LabelType label);

// "gpt" when the length is at least 520 and "EFI PART" stands at 512, else
// "dos" when the boot signature is present, else "unknown". Callers reject
// heads of devices shorter than a sector first.
LabelType label_type(const DeviceHead& head);

// One raw partition entry; slot is 1 to 4.
struct Entry {
  std::uint8_t boot_flag = 0;
  std::uint8_t type = 0;
  std::uint32_t start = 0;
  std::uint32_t size = 0;

  // Readers skip a slot whose type or size is 0.
  bool used() const { return type != 0 && size != 0; }
  bool bootable() const { return boot_flag == 0x80; }
};
Entry entry(const Sector& sector, int slot);

// One used slot of an MBR sector.
struct PartInfo {
  std::string node;  // the device text followed by the slot number
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::uint8_t type = 0;
  bool bootable = false;
};

// The used slots in slot order. The boot signature is not tested.
std::vector<PartInfo> read_mbr_partitions(std::string_view device, const Sector& sector);

// One partition to be written.
struct ScriptEntry {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::uint8_t type = 0x83;
  bool bootable = false;
};

// The sector written at offset 0: zero boot code area, the first four entries
// in slots 1 to 4 (further entries are dropped, missing ones are zero), the
// boot signature. When one of the stored entries has a start or size that
// does not fit in 32 bits, nothing is built and the error is its number, 1 to 4.
std::expected<Sector, int> build_mbr_sector(std::span<const ScriptEntry> entries);

}  // namespace fenko::disk_utils::mbr
