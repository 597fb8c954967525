// Filesystem signature probing over a device head: the signature probe order,
// the UUID text form, the label text rule, and the line that reports a device.
//
// The head is the first kHeadSize bytes of a device or file (fewer when it is
// shorter). The tests, first match wins; each is skipped when the head is
// shorter than the length it needs (numbers little-endian):
//    1 crypto_LUKS  "LUKS" BA BE at 0                                   6
//    2 squashfs     "hsqs", "sqsh", "shsq" or "qshs" at 0               4
//    3 bfs          0x1BADFACE at 0                                      4
//    4 cramfs       0x28CD3D45 at 0                                      4
//    5 xfs          "XFSB" at 0; LABEL 108..119 when the head has 120    4
//    6 ntfs         "NTFS    " at 3                                     11
//    7 exfat        "EXFAT   " at 3                                     11
//    8 vfat         "FAT32   " at 82; LABEL 71..81                      90
//    9 vfat         "FAT12   " or "FAT16   " at 54; LABEL 43..53        62
//   10 swap         "SWAPSPACE2" or "SWAP-SPACE" at 4086               4096
//   11 ext2/3/4     53 EF at 1080; UUID 1128..1143 (head of 1144),     1082
//                   LABEL 1144..1159 (head of 1160)
//   12 minix        0x137F, 0x138F, 0x2468, 0x2478 or 0x4D5A at 1040   1042
//   13 iso9660      "CD001" at 32769 (the type byte is not examined)   32774
//   14 jfs          "JFS1" at 32768                                    32772
//   15 btrfs        "_BHRfS_M" at 65600                                65608
//   16 reiserfs     "ReIsErFs" at 65588, or "ReIsEr2Fs" at 65588       65597
// ext is "ext2", unless the head holds 1124 bytes and the revision level at
// 1100 is not 0: then "ext4" when the incompatible features at 1120 have 0x40,
// else "ext3" when the compatible features at 1116 have 0x4, else "ext2".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"

namespace fenko::misc_utils::blkid {

// Bytes 0 to 65607: the highest byte any test examines is 65607.
inline constexpr std::size_t kHeadSize = 65608;

struct Attribute {
  std::string_view key;  // "TYPE", "UUID" or "LABEL"
  std::string value;     // valid UTF-8
};

// The head of the file open on `fd`: read until kHeadSize bytes are held or the
// input ends; never more. Does not own fd.
Result<std::vector<std::uint8_t>> read_head(int fd);

// The attributes of the first matching test: TYPE, then UUID and LABEL where
// the test yields them. Empty when nothing matched.
std::vector<Attribute> probe_head(std::span<const std::uint8_t> head);

// The UUID text form of 16 stored bytes: 8-4-4-4-12 lower-case hexadecimal
// digits in stored order.
std::string fmt_uuid(std::span<const std::uint8_t, 16> bytes);

// The label text rule: the field up to its first NUL, decoded with each invalid
// sequence replaced by U+FFFD, white space removed from the end only; no value
// when nothing is left.
std::optional<std::string> extract_label(std::span<const std::uint8_t> field);

// A value as it stands between the double quotes of a result line, safe for
// a shell that evaluates the line: '"', '\', '$' and '`' get a backslash
// before them; each control character (U+0000-U+001F, U+007F-U+009F) becomes
// "\x" and two lower-case hex digits of its code point; everything else stays.
std::string escape_value(std::string_view value);

// "{path}: KEY=\"value\" ..." and a newline; the path as given.
std::string result_line(std::string_view path, const std::vector<Attribute>& attributes);

}  // namespace fenko::misc_utils::blkid
