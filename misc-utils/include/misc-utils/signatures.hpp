// Filesystem, volume and partition-table signatures: a magic byte string at a
// fixed offset from the start of a device or image file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fenko::misc_utils::signatures {

struct Signature {
  std::string_view magic;
  std::string_view type_name;
  std::uint64_t offset;
};

// Matches are listed, reported and erased in this order. A FAT boot sector
// keeps its file-system type text at byte 54 (FAT12/16) or at byte 82 (FAT32);
// each of the two places is a match of its own.
inline constexpr std::array<Signature, 12> kSignatures = {{
    {"\x53\xEF", "ext2/ext3/ext4", 1080},
    {"XFSB", "xfs", 0},
    {"_BHRfS_M", "btrfs", 65600},
    {"FAT", "vfat", 54},
    {"FAT", "vfat", 82},
    {"NTFS", "ntfs", 3},
    {"SWAPSPACE2", "swap", 4086},
    {"LVM2 001", "LVM2_member", 536},
    {"LUKS\xBA\xBE", "crypto_LUKS", 0},
    {"\x01"
     "CD001",
     "iso9660", 32768},
    {"EFI PART", "gpt", 512},
    {"hsqs", "squashfs", 0},
}};

// One byte more than the farthest signature needs (65600 + 8).
inline constexpr std::size_t kHeadSize = 65609;

// The rows of kSignatures, in table order, whose magic lies wholly inside the
// head (the first bytes of a device, of any length) and matches it.
std::vector<const Signature*> find_signatures(std::string_view head);

}  // namespace fenko::misc_utils::signatures
