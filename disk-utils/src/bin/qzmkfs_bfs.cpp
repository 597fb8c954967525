// mkfs.bfs: builds an empty bfs filesystem on a device or in an image file:
// the superblock, the root directory's inode and its two entries, then zeros
// up to the chosen size, streamed from one fixed buffer.
#include <fcntl.h>

#include <algorithm>
#include <array>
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

constexpr std::string_view kCommand = "mkfs.bfs";

constexpr std::uint64_t kBlockSize = 512;
constexpr std::uint64_t kMinBlocks = 3;
// The superblock holds the offset of the image's last byte in 32 bits.
constexpr std::uint64_t kMaxBlocks = 8388608;
constexpr std::uint64_t kDefaultBlocks = 2048;
constexpr std::uint32_t kMagic = 0x1BADFACE;
constexpr std::uint32_t kRootInode = 2;
constexpr std::uint32_t kRootBlock = 2;
constexpr std::size_t kHeadSize = 1056;  // superblock, inode block, two entries
constexpr std::size_t kZeroBufferSize = 64 * 1024;

struct Args {
  std::optional<std::string> name;
  bool verbose = false;
  std::string device;
  std::optional<std::uint64_t> blocks;
};

// BLOCKS when given, else the size of DEVICE in 512-byte blocks; a size of 0
// (a block device) or a failed stat gives the default.
std::uint64_t block_count(const Args& args) {
  if (args.blocks) return *args.blocks;
  return fenko::disk_utils::fs_image::size_in_blocks(args.device, kBlockSize, kDefaultBlocks);
}

// The first 1056 bytes of the image; everything after them is zero.
std::array<std::uint8_t, kHeadSize> build_head(std::uint64_t blocks, std::string_view volume,
                                               std::uint32_t time) {
  using fenko::store_le16;
  using fenko::store_le32;
  std::array<std::uint8_t, kHeadSize> head{};
  const std::span<std::uint8_t> bytes(head);

  store_le32(bytes.subspan(0), kMagic);
  store_le32(bytes.subspan(4), kRootBlock * kBlockSize);  // the data area starts with the root directory
  store_le32(bytes.subspan(8), static_cast<std::uint32_t>(blocks * kBlockSize - 1));
  std::copy_n("bfs", 3, head.begin() + 28);
  std::copy_n(volume.begin(), std::min<std::size_t>(volume.size(), 6), head.begin() + 34);

  const std::size_t inode = 512;
  store_le16(bytes.subspan(inode + 0), kRootInode);
  store_le32(bytes.subspan(inode + 4), kRootBlock);
  store_le32(bytes.subspan(inode + 8), kRootBlock);
  store_le32(bytes.subspan(inode + 12), kHeadSize - 1);  // last byte of the directory's two entries
  store_le32(bytes.subspan(inode + 16), 2);              // directory
  store_le32(bytes.subspan(inode + 20), 0x41ED);         // directory, 0755
  store_le32(bytes.subspan(inode + 32), 2);              // links
  store_le32(bytes.subspan(inode + 36), time);
  store_le32(bytes.subspan(inode + 40), time);
  store_le32(bytes.subspan(inode + 44), time);

  const std::size_t dir = kRootBlock * kBlockSize;
  store_le16(bytes.subspan(dir), kRootInode);
  head[dir + 2] = '.';
  store_le16(bytes.subspan(dir + 16), kRootInode);
  head[dir + 18] = '.';
  head[dir + 19] = '.';
  return head;
}

// The head, then zeros up to `size` bytes. The first buffer holds the head and
// the zeros after it, so every later write is a whole, aligned 64 KiB block.
fenko::Result<void> write_image(int fd, const std::array<std::uint8_t, kHeadSize>& head, std::uint64_t size) {
  std::vector<std::uint8_t> buffer(kZeroBufferSize, 0);
  std::copy(head.begin(), head.end(), buffer.begin());
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    FENKO_TRY(fenko::write_all(fd, buffer.data(), n));
    if (left == size) std::fill_n(buffer.begin(), head.size(), 0);
    left -= n;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Make an SCO bfs filesystem")
      .value(args.name, {.id = "name", .short_name = 'N', .help = "Volume name (up to 6 chars)"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'V', .help = "Verbose output"})
      .operand(args.device, {.id = "device", .help = "Device or file to format", .required = true})
      .operand(args.blocks,
               {.id = "blocks", .help = "Number of 512-byte blocks (default: auto-detect from file size)"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  const std::string name = args.name.value_or("");
  const std::string& device = args.device;
  const std::uint64_t blocks = block_count(args);

  if (blocks < kMinBlocks)
    fenko::fail("{}: not enough space (minimum {} blocks required)", device, kMinBlocks);
  // The end offset would not fit its 32-bit field.
  if (blocks > kMaxBlocks) fenko::fail("{}: too many blocks (maximum {})", device, kMaxBlocks);
  const std::uint64_t bytes = blocks * kBlockSize;

  if (args.verbose) {
    fenko::warn("creating BFS filesystem on {} ({} blocks, {} bytes)", device, blocks, bytes);
    if (!name.empty()) fenko::warn("volume name: {}", name);
  }

  const auto head = build_head(blocks, name, fenko::disk_utils::fs_image::time_stamp());
  auto fd = fenko::or_fail(fenko::open_file(device, O_WRONLY | O_CREAT | O_TRUNC), "{}", device);
  fenko::or_fail(write_image(fd.get(), head, bytes), "{}", device);

  if (args.verbose) {
    fenko::warn("{} blocks, {} bytes", blocks, bytes);
    fenko::warn("superblock magic={:#010x}, data area blocks {}-{}", kMagic, kRootBlock, blocks - 1);
  }
  fenko::out("{}: {} has been successfully formatted ({} blocks)\n", kCommand, device, blocks);
  return 0;
}
