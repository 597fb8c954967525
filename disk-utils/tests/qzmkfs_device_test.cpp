// The minix and bfs builders on a block device: a LoopDevice over a patterned
// image file made by the test. Only the image's range changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::LoopDevice;
using fenko::testing::make_patterned;
using fenko::testing::pattern_bytes;
using fenko::testing::read_bytes;
using fenko::testing::run;
using fenko::testing::TempDir;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct Case {
  std::string name;
  std::string program;
  std::uint64_t device_size;
  std::vector<std::string> extra;   // after the device path
  std::uint64_t written;            // bytes of the image at the start
  std::string superblock_at;        // a few identifying bytes...
  std::uint64_t superblock_offset;  // ...at this offset
  std::string err;                  // {dev} stands for the device path
  std::string out;
};

// Searches again from the start after each replacement until no marker is left, so dev must not
// contain "{dev}" itself or the loop would not end. The 5 is the length of the marker.
std::string with_device(std::string text, const std::string& dev) {
  for (std::size_t at; (at = text.find("{dev}")) != std::string::npos;) text.replace(at, 5, dev);
  return text;
}

TEST(MkfsBlockDevice, WritesOnlyTheImageRange) {
  skip_unless_loop_devices();
  // Without BLOCKS the image is 2048 blocks whatever the device holds: 2 MiB of 3 for minix, 1 MiB
  // of 2 for bfs with its 512-byte blocks. The minix bytes are the inode and block counts, AA 02
  // being 682 and 00 08 being 2048. The last four bfs bytes give the offset of the image's final
  // byte: for 300 blocks, 300 * 512 - 1 = 153599, or 0x257FF. The strings carry explicit lengths
  // because they contain zero bytes.
  const std::vector<Case> cases = {
      {"minix without BLOCKS writes 2048 blocks",
       "qzmkfs_minix",
       3 * kMiB,
       {},
       2 * kMiB,
       std::string("\xAA\x02\x00\x08", 4),
       1024,
       "mkfs.minix: 2048 blocks of 1024 bytes, max size 2 MiB\n",
       "mkfs.minix: Minix v1 filesystem created on {dev}\n"},
      {"minix with BLOCKS",
       "qzmkfs_minix",
       1 * kMiB,
       {"100"},
       100 * 1024,
       std::string("\x21\x00\x64\x00", 4),
       1024,
       "mkfs.minix: 100 blocks of 1024 bytes, max size 0 MiB\n",
       "mkfs.minix: Minix v1 filesystem created on {dev}\n"},
      {"bfs without BLOCKS writes 2048 blocks",
       "qzmkfs_bfs",
       2 * kMiB,
       {},
       1 * kMiB,
       std::string("\xCE\xFA\xAD\x1B\x00\x04\x00\x00\xFF\xFF\x0F\x00", 12),
       0,
       "",
       "mkfs.bfs: {dev} has been successfully formatted (2048 blocks)\n"},
      {"bfs with BLOCKS",
       "qzmkfs_bfs",
       1 * kMiB,
       {"300"},
       300 * 512,
       std::string("\xCE\xFA\xAD\x1B\x00\x04\x00\x00\xFF\x57\x02\x00", 12),
       0,
       "",
       "mkfs.bfs: {dev} has been successfully formatted (300 blocks)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string backing = dir.file("backing.img");
    make_patterned(backing, c.device_size, 7);
    // Declared after dir, so it is destroyed before the directory that holds its backing file.
    LoopDevice loop(backing);
    std::vector<std::string> args{loop.path()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = run(c.program, args);
    fenko::testing::expect_result(r, with_device(c.out, loop.path()), with_device(c.err, loop.path()), 0);
    const std::string after = read_bytes(loop.path());
    ASSERT_EQ(after.size(), c.device_size);
    EXPECT_EQ(after.substr(c.superblock_offset, c.superblock_at.size()), c.superblock_at);
    // Past the superblock and the root's blocks the image is zero.
    EXPECT_EQ(after.substr(c.written - 4096, 4096), std::string(4096, '\0'));
    // The pattern depends on offset and seed, so the seed must match the one given to
    // make_patterned. Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of
    // binary data.
    EXPECT_TRUE(after.substr(c.written) == pattern_bytes(c.written, c.device_size - c.written, 7));
  }
}

// The default image is twice the device here: 2 MiB against 1 MiB for minix, 1 MiB against 512 KiB
// for bfs. The minix size line is printed before the write fails, and the success line on standard
// output must not appear.
TEST(MkfsBlockDevice, DeviceSmallerThanTheImage) {
  skip_unless_loop_devices();
  struct Small {
    std::string program;
    std::uint64_t device_size;
    std::string err;  // {dev} stands for the device path
  };
  const std::vector<Small> cases = {
      {"qzmkfs_minix", 1 * kMiB,
       "mkfs.minix: 2048 blocks of 1024 bytes, max size 2 MiB\n"
       "mkfs.minix: {dev}: No space left on device (os error 28)\n"},
      {"qzmkfs_bfs", kMiB / 2, "mkfs.bfs: {dev}: No space left on device (os error 28)\n"},
  };
  for (const Small& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    const std::string backing = dir.file("small.img");
    make_patterned(backing, c.device_size, 3);
    LoopDevice loop(backing);
    auto r = run(c.program, {loop.path()});
    fenko::testing::expect_result(r, "", with_device(c.err, loop.path()), 1);
  }
}

}  // namespace
