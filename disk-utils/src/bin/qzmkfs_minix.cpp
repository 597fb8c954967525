// mkfs.minix: builds an empty minix filesystem on a device or in an image
// file: boot block, superblock, the two bitmaps, an inode table holding only
// the root directory's inode, and the root directory's block.
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk-utils/fs_image.hpp"
#include "fenko/bytes.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {

constexpr std::string_view kCommand = "mkfs.minix";

constexpr std::uint64_t kBlockSize = 1024;
constexpr std::uint64_t kMinBlocks = 10;
// The zone count is a 16-bit field, so an image is at most 64 MiB.
constexpr std::uint64_t kMaxBlocks = 65535;
constexpr std::uint64_t kDefaultBlocks = 2048;
constexpr std::uint32_t kMaxInodes = 65535;
constexpr std::uint32_t kBitsPerBlock = 8192;
constexpr std::uint32_t kInodesPerBlock = 32;  // 32-byte inodes

struct Args {
  bool v1 = false;
  bool v2 = false;
  bool v3 = false;
  std::optional<std::uint32_t> inodes;
  std::optional<std::uint32_t> namelength;
  std::string device;
  std::optional<std::uint64_t> blocks;
};

// Everything that decides the bytes of the image.
struct Layout {
  int version = 1;
  bool long_names = false;
  std::uint64_t blocks = 0;        // B
  std::uint32_t inodes = 0;        // N
  std::uint32_t imap_blocks = 0;   // Imap
  std::uint32_t zmap_blocks = 0;   // Zmap
  std::uint32_t table_blocks = 0;  // T
  std::uint64_t first_zone = 0;    // F
  std::uint16_t magic = 0;
};

std::uint32_t ceil_div(std::uint64_t n, std::uint64_t d) {
  return static_cast<std::uint32_t>((n + d - 1) / d);
}

// BLOCKS when given, else the size of DEVICE in 1024-byte blocks; a size of 0
// (a block device) or a failed stat gives the default.
std::uint64_t block_count(const Args& args) {
  if (args.blocks) return *args.blocks;
  return fenko::disk_utils::fs_image::size_in_blocks(args.device, kBlockSize, kDefaultBlocks);
}

std::uint32_t inode_count(const Args& args, std::uint64_t blocks) {
  if (args.inodes) return std::min(*args.inodes, kMaxInodes);
  std::uint64_t n = std::min<std::uint64_t>(blocks / 3, kMaxInodes);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 8));
}

std::uint16_t minix_magic(int version, bool long_names) {
  if (version == 3) return 0x4D5A;
  if (version == 2) return 0x2468;
  return long_names ? 0x138F : 0x137F;
}

std::vector<std::uint8_t> build_image(const Layout& l, std::uint32_t time) {
  using fenko::store_le16;
  using fenko::store_le32;
  std::vector<std::uint8_t> image(l.blocks * kBlockSize, 0);
  const std::span<std::uint8_t> bytes(image);

  const std::uint64_t super = kBlockSize;
  store_le16(bytes.subspan(super + 0), l.inodes);
  store_le16(bytes.subspan(super + 2), static_cast<std::uint16_t>(l.blocks));
  store_le16(bytes.subspan(super + 4), l.imap_blocks);
  store_le16(bytes.subspan(super + 6), l.zmap_blocks);
  store_le16(bytes.subspan(super + 8), static_cast<std::uint16_t>(l.first_zone));
  store_le16(bytes.subspan(super + 10), 0);  // one block per zone
  store_le32(bytes.subspan(super + 12), 0x7FFFFFFF);
  store_le16(bytes.subspan(super + 16), l.magic);
  store_le16(bytes.subspan(super + 18), 0);

  // Bit 0 of each bitmap is reserved; bit 1 is the root inode, and the first
  // data zone.
  const std::uint64_t imap = 2 * kBlockSize;
  const std::uint64_t zmap = (2 + l.imap_blocks) * kBlockSize;
  image[imap] = 0x03;
  image[zmap] = 0x03;

  const std::uint32_t entry_size = l.long_names ? 32 : 16;
  const std::uint64_t inode = (2 + std::uint64_t{l.imap_blocks} + l.zmap_blocks) * kBlockSize;
  store_le16(bytes.subspan(inode + 0), 0x41ED);  // directory, 0755
  store_le16(bytes.subspan(inode + 2), 0);
  store_le32(bytes.subspan(inode + 4), 2 * entry_size);
  store_le32(bytes.subspan(inode + 8), time);
  image[inode + 12] = 0;  // group
  image[inode + 13] = 2;  // links
  store_le16(bytes.subspan(inode + 14), static_cast<std::uint16_t>(l.first_zone));

  const std::uint64_t dir = l.first_zone * kBlockSize;
  store_le16(bytes.subspan(dir), 1);
  image[dir + 2] = '.';
  store_le16(bytes.subspan(dir + entry_size), 1);
  image[dir + entry_size + 2] = '.';
  image[dir + entry_size + 3] = '.';
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Make a Minix filesystem")
      .flag(args.v1,
            {.id = "v1", .short_name = '1', .long_name = fenko::cli::kNone, .help = "Version 1 (default)"})
      .flag(args.v2, {.id = "v2", .short_name = '2', .long_name = fenko::cli::kNone, .help = "Version 2"})
      .flag(args.v3, {.id = "v3", .short_name = '3', .long_name = fenko::cli::kNone, .help = "Version 3"})
      .value(args.inodes, {.id = "inodes", .short_name = 'i', .help = "Number of inodes"})
      .value(args.namelength, {.id = "namelength", .short_name = 'n', .help = "Name length (14 or 30)"})
      .operand(args.device, {.id = "device", .help = "Device or image file to format", .required = true})
      .operand(args.blocks, {.id = "blocks", .help = "Number of 1024-byte blocks"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  Layout layout;
  layout.version = args.v3 ? 3 : args.v2 ? 2 : 1;
  layout.long_names = args.namelength == 30u;
  layout.blocks = block_count(args);
  const std::string& device = args.device;

  if (layout.blocks < kMinBlocks)
    fenko::fail("{}: not enough space (minimum {} blocks required)", device, kMinBlocks);
  // Counts that do not fit the 16-bit fields, or a root directory that would
  // lie outside the image, are refused before anything is touched.
  if (layout.blocks > kMaxBlocks) fenko::fail("{}: too many blocks (maximum {})", device, kMaxBlocks);
  layout.inodes = inode_count(args, layout.blocks);
  if (layout.inodes == 0) fenko::fail("{}: too few inodes (minimum 1)", device);
  layout.imap_blocks = ceil_div(layout.inodes, kBitsPerBlock);
  layout.zmap_blocks = ceil_div(layout.blocks, kBitsPerBlock);
  layout.table_blocks = ceil_div(layout.inodes, kInodesPerBlock);
  layout.first_zone = 2 + std::uint64_t{layout.imap_blocks} + layout.zmap_blocks + layout.table_blocks;
  if (layout.first_zone >= layout.blocks)
    fenko::fail("{}: too many inodes for {} blocks", device, layout.blocks);
  layout.magic = minix_magic(layout.version, layout.long_names);

  // Whole MiB, a half going to the even neighbour (exact: 1 MiB is 1024 blocks).
  std::uint64_t mib = layout.blocks / 1024;
  const std::uint64_t rest = layout.blocks % 1024;
  if (rest > 512 || (rest == 512 && mib % 2 == 1)) ++mib;
  fenko::warn("{} blocks of {} bytes, max size {} MiB", layout.blocks, kBlockSize, mib);

  const std::vector<std::uint8_t> image = build_image(layout, fenko::disk_utils::fs_image::time_stamp());
  auto fd = fenko::or_fail(fenko::open_file(device, O_WRONLY | O_CREAT | O_TRUNC), "{}", device);
  fenko::or_fail(fenko::write_all(fd.get(), image.data(), image.size()), "{}", device);

  fenko::out("{}: Minix v{} filesystem created on {}\n", kCommand, layout.version, device);
  return 0;
}
