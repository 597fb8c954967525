/*
 * Runs qzmkfs_bfs on temporary files and compares the resulting images, messages and exit codes
 * with exact expectations. The layout is written down once, as a byte string for the first 1056
 * bytes, and the image tests require zeros from there to the end. Block counts, volume names and
 * timestamps are varied around that head. The refusal, open failure and usage tests cover runs
 * that must not format anything, and the largest permitted image is read through a pipe instead of
 * being stored.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fenko/testing.hpp"
#include "mkfs_fixture.hpp"

namespace {

using fenko::testing::le32;
using fenko::testing::read_bytes;
using fenko::testing::read_le32;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using mkfs_fixture::hex;
using mkfs_fixture::now;
using mkfs_fixture::zeros;

// The first 1056 bytes of an image: superblock, root inode, two entries.
std::string expected_head(std::uint32_t end_offset, const std::string& volume6, std::uint32_t time) {
  // Numbers are little-endian: the magic is 0x1BADFACE and the next field is 1024, the start of
  // the data area at block 2. The fields before the padding take 40 bytes, so volume6 must be
  // exactly 6 bytes long or everything after it shifts.
  std::string sb = hex("CE FA AD 1B 00 04 00 00") + le32(end_offset) + zeros(16) + hex("62 66 73 00 00 00") +
                   volume6 + zeros(472);
  // Inode 2 occupies block 2 alone. 0x41F is 1055, the offset of the last byte of the two
  // directory entries (1024 + 32 - 1), and 0x41ED is a directory with mode 0755. The inode takes
  // 64 bytes, and 448 zeros fill up its block.
  std::string inode = hex("02 00 00 00 02 00 00 00 02 00 00 00 1F 04 00 00 02 00 00 00 ED 41 00 00") +
                      zeros(8) + hex("02 00 00 00") + le32(time) + le32(time) + le32(time) + zeros(16);
  // Each entry is a two-byte inode number and a name padded to 14 bytes. Both "." and ".." refer
  // to inode 2, as the root is its own parent.
  std::string dir = hex("02 00 2E") + zeros(13) + hex("02 00 2E 2E") + zeros(12);
  return sb + inode + zeros(448) + dir;
}

TEST(MkfsBfs, ThreeBlockImageByteForByte) {
  TempDir dir;
  const std::string img = dir.file("bfs.img");
  // The clock is read on both sides of the run, since the exact second of formatting cannot be
  // known; the stored time must lie between the two.
  const std::uint32_t before = now();
  auto r = run("qzmkfs_bfs", {img, "3"});
  const std::uint32_t after = now();
  fenko::testing::expect_result(r, "mkfs.bfs: " + img + " has been successfully formatted (3 blocks)\n", "",
                                0);
  const std::string image = read_bytes(img);
  ASSERT_EQ(image.size(), 1536u);
  // The last byte offset of the image is 3 * 512 - 1 = 1535, or 0x5FF.
  EXPECT_EQ(image.substr(0, 12), hex("CE FA AD 1B 00 04 00 00 FF 05 00 00"));
  // The first of three equal timestamps, 36 bytes into the inode block. Building the expected head
  // from it also proves that the other two match.
  const std::uint32_t time = read_le32(image, 512 + 36);
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
  EXPECT_EQ(image, expected_head(0x5FF, zeros(6), time) + zeros(480));
}

TEST(MkfsBfs, BlockCount) {
  struct Case {
    std::string name;
    // nullopt means that no file is created beforehand, whereas 0 creates an empty one; both lead
    // to the default of 2048 blocks.
    std::optional<std::uint64_t> existing;  // bytes of an existing file
    std::vector<std::string> blocks;
    std::uint64_t expected_blocks;
  };
  // Without BLOCKS the file size is divided by 512 and rounded down: 2000 bytes give 3 blocks, and
  // the file shrinks to 1536. An explicit count wins over the size in both directions.
  const std::vector<Case> cases = {
      {"no file, no BLOCKS", std::nullopt, {}, 2048},
      {"empty file", 0, {}, 2048},
      {"2000-byte file loses its tail", 2000, {}, 3},
      {"file size in whole blocks", 5120, {}, 10},
      {"BLOCKS truncates a larger file", 100000, {"100"}, 100},
      {"BLOCKS grows a smaller file", 1536, {"7"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("b.img");
    // Filled with x, so old content that was not overwritten shows up in the comparison with
    // zeros.
    if (c.existing) dir.write("b.img", std::string(*c.existing, 'x'));
    std::vector<std::string> args{img};
    args.insert(args.end(), c.blocks.begin(), c.blocks.end());
    auto r = run("qzmkfs_bfs", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "mkfs.bfs: " + img + " has been successfully formatted (" +
                         std::to_string(c.expected_blocks) + " blocks)\n");
    const std::string image = read_bytes(img);
    // Stops here on a wrong size, because the subtraction of 1056 below would wrap around for a
    // shorter image.
    ASSERT_EQ(image.size(), c.expected_blocks * 512);
    const std::uint32_t time = read_le32(image, 512 + 36);
    const auto end = static_cast<std::uint32_t>(c.expected_blocks * 512 - 1);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two images of up to 1 MiB.
    EXPECT_TRUE(image == expected_head(end, zeros(6), time) + zeros(image.size() - 1056));
  }
}

TEST(MkfsBfs, VolumeName) {
  struct Case {
    std::string name;
    std::string volume_field;
  };
  // The limit is 6 bytes, not 6 characters. The last name has 7 bytes, so the field ends with the
  // first half of a two-byte character; shorter names are filled up with zeros.
  const std::vector<Case> cases = {
      {"abcdefgh", "abcdef"},
      {"abcdef", "abcdef"},
      {"ab", "ab" + zeros(4)},
      {"", zeros(6)},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"a\xc3\xa9\xc3\xa9\xc3\xa9", "a\xc3\xa9\xc3\xa9\xc3"},  // a character cut in two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("n.img");
    auto r = run("qzmkfs_bfs", {"-N", c.name, img, "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Bytes 28 to 39 of the superblock: the fixed "bfs" field and, right after it, the volume
    // name.
    EXPECT_EQ(read_bytes(img, 28, 12), hex("62 66 73 00 00 00") + c.volume_field);
  }
}

TEST(MkfsBfs, VerboseLines) {
  struct Case {
    std::vector<std::string> options;
    std::string volume_line;
  };
  // An empty name is treated like none and prints no line. The message shows the name as given,
  // abcdefgh, although the field on disk holds abcdef.
  const std::vector<Case> cases = {
      {{"-V"}, ""},
      {{"--verbose"}, ""},
      {{"-V", "-N", "abcdefgh"}, "mkfs.bfs: volume name: abcdefgh\n"},
      {{"-V", "--name="}, ""},
      {{"--name=vol", "-V"}, "mkfs.bfs: volume name: vol\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(mkfs_fixture::joined(c.options));
    TempDir dir;
    const std::string img = dir.file("v.img");
    std::vector<std::string> args = c.options;
    args.push_back(img);
    args.push_back("100");
    auto r = run("qzmkfs_bfs", args);
    // The success line goes to stdout and the verbose lines to stderr. 100 blocks are 51200 bytes,
    // and with blocks 0 and 1 taken the data area is 2-99.
    fenko::testing::expect_result(r, "mkfs.bfs: " + img + " has been successfully formatted (100 blocks)\n",
                                  "mkfs.bfs: creating BFS filesystem on " + img +
                                      " (100 blocks, 51200 bytes)\n" + c.volume_line +
                                      "mkfs.bfs: 100 blocks, 51200 bytes\n"
                                      "mkfs.bfs: superblock magic=0x1badface, data area blocks 2-99\n",
                                  0);
    EXPECT_EQ(read_bytes(img).size(), 51200u);
  }
}

TEST(MkfsBfs, RefusedBeforeTheTargetIsOpened) {
  // One block each goes to the superblock, the inodes and the root directory. A 1535-byte file has
  // just 2 whole blocks and is refused.
  const std::string too_few = "not enough space (minimum 3 blocks required)";
  // 8388608 * 512 is 2^32, so the last byte offset still fits its 32-bit field; one more block
  // would not.
  const std::string too_many = "too many blocks (maximum 8388608)";
  mkfs_fixture::expect_refusals(
      "qzmkfs_bfs", "mkfs.bfs",
      {
          {"two blocks", std::nullopt, {"2"}, too_few},
          {"zero blocks", std::nullopt, {"0"}, too_few},
          {"1000-byte file", 1000, {}, too_few},
          {"1535-byte file", 1535, {}, too_few},
          {"one block past the end offset's range", std::nullopt, {"8388609"}, too_many},
          {"huge block count", std::nullopt, {"18446744073709551615"}, too_many},
          {"verbose prints nothing first", std::nullopt, {"-V", "2"}, too_few},
          {"verbose, too many", 4096, {"-V", "8388609"}, too_many},
      });
}

TEST(MkfsBfs, OpenFailure) {
  TempDir dir;
  const std::string missing = dir.file("no/dir/b.img");
  auto r = run("qzmkfs_bfs", {missing, "3"});
  fenko::testing::expect_result(r, "", "mkfs.bfs: " + missing + ": No such file or directory (os error 2)\n",
                                1);

  // The first two verbose lines appear before the open error and the later two are absent, which
  // fixes the point at which the target is opened.
  r = run("qzmkfs_bfs", {"-V", "-N", "x", dir.path(), "3"});
  fenko::testing::expect_result(r, "",
                                "mkfs.bfs: creating BFS filesystem on " + dir.path() +
                                    " (3 blocks, 1536 bytes)\nmkfs.bfs: volume name: x\nmkfs.bfs: " +
                                    dir.path() + ": Is a directory (os error 21)\n",
                                1);
}

// The largest image, 4 GiB, streamed into a FIFO: the end offset fills its
// 32-bit field and exactly 2^32 bytes arrive.
TEST(MkfsBfs, LargestImageIsStreamed) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  fenko::testing::RunResult result;
  // The program needs its own thread: opening a FIFO blocks until the other end is opened too, so
  // neither side could go on alone.
  std::thread runner([&] {
    RunOptions options;
    options.args = {fifo, "8388608"};
    options.timeout = std::chrono::minutes(10);
    result = run("qzmkfs_bfs", options);
    // Wakes the reader below if the program never opened the FIFO.
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking open for writing fails when no reader is left, which is normal once the loop
    // below has finished.
    if (w >= 0) ::close(w);
  });

  int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  std::string head;
  std::uint64_t total = 0;
  bool only_zeros_after_head = true;
  std::vector<char> buf(1 << 20);
  // As large as buf, so one memcmp can cover a whole read.
  const std::vector<char> zero_block(buf.size(), 0);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means that the writers have closed the FIFO, which ends the stream.
    if (n <= 0) break;
    std::size_t start = 0;
    // A read may return any part of the head. If the first brings 1000 bytes, the next adds 56 and
    // its zero check starts at offset 56.
    if (head.size() < 1056) {
      start = std::min<std::size_t>(1056 - head.size(), static_cast<std::size_t>(n));
      head.append(buf.data(), start);
    }
    if (std::memcmp(buf.data() + start, zero_block.data(), static_cast<std::size_t>(n) - start) != 0)
      only_zeros_after_head = false;
    total += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  // The thread writes result, so it may be read only after the join.
  runner.join();

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "mkfs.bfs: " + fifo + " has been successfully formatted (8388608 blocks)\n");
  EXPECT_EQ(total, 4294967296u);
  ASSERT_EQ(head.size(), 1056u);
  EXPECT_EQ(head, expected_head(0xFFFFFFFF, zeros(6), read_le32(head, 512 + 36)));
  EXPECT_TRUE(only_zeros_after_head);
}

TEST(MkfsBfs, UsageErrors) {
  TempDir dir;
  const std::string img = dir.file("u.img");
  // 18446744073709551616 is 2^64 and fails as an argument, while 2^64 - 1 still parses and gets
  // the block limit message instead.
  fenko::testing::expect_usage_errors("qzmkfs_bfs", {
                                                        {},
                                                        {img, "abc"},
                                                        {img, "-3"},
                                                        {img, "18446744073709551616"},
                                                        {img, "3", "extra"},
                                                        {"-N"},
                                                        {"-v", img},
                                                        {"-V", "-V", img},
                                                    });
  // None of these runs may have created the file.
  EXPECT_NE(::access(img.c_str(), F_OK), 0);
}

TEST(MkfsBfs, HelpNamesEveryOption) {
  fenko::testing::expect_help(
      "qzmkfs_bfs",
      "Make an SCO bfs filesystem\n\n"
      "Usage: qzmkfs_bfs [OPTIONS] <DEVICE> [BLOCKS]\n\n"
      "Arguments:\n"
      "  <DEVICE>  Device or file to format\n"
      "  [BLOCKS]  Number of 512-byte blocks (default: auto-detect from file size)\n\n"
      "Options:\n"
      "  -N, --name <NAME>  Volume name (up to 6 chars)\n"
      "  -V, --verbose      Verbose output\n"
      "  -h, --help         Print help\n");
}

}  // namespace
