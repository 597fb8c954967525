/*
 * Runs the minix builder and checks its messages, exit status and the image it leaves. Most
 * successful runs are compared with a complete image that expected_image builds from an Expected
 * record; the creation time cannot be predicted, so root_time first reads it out of the actual
 * image. One test spells out a ten-block image byte by byte and thereby also checks that helper.
 * The remaining tests cover how the size is chosen, the order in which bad requests are refused,
 * and failures on opening the target.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "mkfs_fixture.hpp"

namespace {

using fenko::testing::le16;
using fenko::testing::le32;
using fenko::testing::read_bytes;
using fenko::testing::read_le32;
using fenko::testing::run;
using fenko::testing::TempDir;
using mkfs_fixture::hex;
using mkfs_fixture::now;

// Overwrites bytes in place, so the length stays the same as long as at + bytes.size() lies within
// the image. A write over the end would lengthen the string, and an offset past the end throws
// std::out_of_range.
std::string place(std::string image, std::uint64_t at, const std::string& bytes) {
  image.replace(at, bytes.size(), bytes);
  return image;
}

// The image the worked values describe: superblock, one bit pair in each
// bitmap, the root inode and the two directory entries, zeros elsewhere.
struct Expected {
  // The counts are in 1024-byte blocks. Block 0 is empty, block 1 holds the superblock, then come
  // imap blocks of inode bitmap, zmap blocks of zone bitmap and the inode table, up to first_zone.
  // An inode takes 32 bytes, so 682 inodes need 21824 bytes, or 22 blocks, and first_zone is 2 + 1
  // + 1 + 22 = 26.
  std::uint64_t blocks;
  std::uint32_t inodes;
  std::uint32_t imap;
  std::uint32_t zmap;
  std::uint64_t first_zone;
  std::uint16_t magic = 0x137F;
  // Size of a directory entry: a two-byte inode number followed by the name, so 16 leaves room for
  // 14 characters and 32 for 30.
  std::uint32_t entry = 16;
};

std::string expected_image(const Expected& e, std::uint32_t time) {
  std::string image(e.blocks * 1024, '\0');
  // The superblock fields are two bytes wide apart from the four-byte maximum file size, FF FF FF
  // 7F. The counts must therefore fit in 16 bits, which is why 65535 is the largest block count
  // used.
  image = place(image, 1024,
                le16(e.inodes) + le16(static_cast<std::uint32_t>(e.blocks)) + le16(e.imap) + le16(e.zmap) +
                    le16(static_cast<std::uint32_t>(e.first_zone)) + hex("00 00 FF FF FF 7F") +
                    le16(e.magic) + hex("00 00"));
  // 03 sets bits 0 and 1: bit 0 is reserved and bit 1 stands for the root, as inode 1 here and as
  // the first data zone in the next bitmap.
  image = place(image, 2048, hex("03"));
  image = place(image, (2 + e.imap) * 1024, hex("03"));
  // ED 41 is mode 0x41ED, octal 040755. The size is two directory entries, and the bytes after the
  // time are group 0 and link count 2, for "." and "..".
  image = place(image, (2 + e.imap + e.zmap) * 1024,
                hex("ED 41 00 00") + le32(2 * e.entry) + le32(time) + hex("00 02") +
                    le16(static_cast<std::uint32_t>(e.first_zone)));
  image = place(image, e.first_zone * 1024, hex("01 00 2E"));
  // Both entries name inode 1, because the root directory is its own parent.
  image = place(image, e.first_zone * 1024 + e.entry, hex("01 00 2E 2E"));
  return image;
}

std::uint32_t root_time(const std::string& image, const Expected& e) {
  // The time sits 8 bytes into the root inode, after mode, owner and size. The offset depends on
  // the bitmap sizes in e, so callers check the image length before they call this.
  return read_le32(image, (2 + e.imap + e.zmap) * 1024 + 8);
}

TEST(MkfsMinix, TenBlockImageByteForByte) {
  TempDir dir;
  const std::string img = dir.file("new.img");
  // Taken on both sides of the run, so the stored time can be bounded without knowing it exactly.
  const std::uint32_t before = now();
  auto r = run("qzmkfs_minix", {img, "10"});
  const std::uint32_t after = now();
  fenko::testing::expect_result(r, "mkfs.minix: Minix v1 filesystem created on " + img + "\n",
                                "mkfs.minix: 10 blocks of 1024 bytes, max size 0 MiB\n", 0);

  const std::string image = read_bytes(img);
  ASSERT_EQ(image.size(), 10240u);
  EXPECT_EQ(image.substr(0, 1024), std::string(1024, '\0'));
  // Read in pairs: 8 inodes, 10 blocks, one block for each bitmap and first data zone 5. The last
  // four bytes are the magic 0x137F and a zero state.
  EXPECT_EQ(image.substr(1024, 20), hex("08 00 0A 00 01 00 01 00 05 00 00 00 FF FF FF 7F 7F 13 00 00"));
  EXPECT_EQ(static_cast<std::uint8_t>(image[2048]), 0x03);
  EXPECT_EQ(static_cast<std::uint8_t>(image[3072]), 0x03);
  const std::uint32_t time = read_le32(image, 4096 + 8);
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
  EXPECT_EQ(image.substr(4096, 32),
            hex("ED 41 00 00 20 00 00 00") + le32(time) + hex("00 02 05 00") + std::string(16, '\0'));
  EXPECT_EQ(image.substr(5120, 32),
            hex("01 00 2E") + std::string(13, '\0') + hex("01 00 2E 2E") + std::string(12, '\0'));
  // Covers the bytes not named above, which must be zero, and ties expected_image to the literal
  // values.
  EXPECT_EQ(image, expected_image({10, 8, 1, 1, 5}, time));
}

struct WorkedCase {
  std::string name;
  std::vector<std::string> args;  // after the image path
  Expected expected;
  std::string mib;
};

TEST(MkfsMinix, WorkedValues) {
  // The default inode count is a third of the blocks, rounded down but at least 8: 2048 gives 682,
  // 20 gives 8. A bitmap block covers 8192 bits, so 8193 blocks need two. An explicit count above
  // 65535 is lowered to it. The printed size is blocks / 1024 with halves going to the even
  // number: 2560 is 2.5 and prints 2, 1536 is 1.5 and prints 2. With 160 inodes the table fills
  // five blocks and the root directory lands in block 9, the last of ten.
  const std::vector<WorkedCase> cases = {
      {"smallest image", {"10"}, {10, 8, 1, 1, 5}, "0"},
      {"default size", {}, {2048, 682, 1, 1, 26}, "2"},
      {"inode count raised to 8", {"20"}, {20, 8, 1, 1, 5}, "0"},
      {"a half rounds to even, down", {"2560"}, {2560, 853, 1, 1, 31}, "2"},
      {"a half rounds to even, up", {"1536"}, {1536, 512, 1, 1, 20}, "2"},
      {"just under a half rounds down", {"1535"}, {1535, 511, 1, 1, 20}, "1"},
      {"just over a half rounds up", {"2561"}, {2561, 853, 1, 1, 31}, "3"},
      {"two zone bitmap blocks", {"8193"}, {8193, 2731, 1, 2, 91}, "8"},
      {"largest image", {"65535"}, {65535, 21845, 3, 8, 696}, "64"},
      {"inode count capped", {"-i", "100000", "4096"}, {4096, 65535, 8, 1, 2059}, "4"},
      {"explicit inode count", {"--inodes", "100", "50"}, {50, 100, 1, 1, 8}, "0"},
      {"root directory in the last block", {"-i", "160", "10"}, {10, 160, 1, 1, 9}, "0"},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("disk.img");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), img);
    auto r = run("qzmkfs_minix", args);
    fenko::testing::expect_result(r, "mkfs.minix: Minix v1 filesystem created on " + img + "\n",
                                  "mkfs.minix: " + std::to_string(c.expected.blocks) +
                                      " blocks of 1024 bytes, max size " + c.mib + " MiB\n",
                                  0);
    const std::string image = read_bytes(img);
    ASSERT_EQ(image.size(), c.expected.blocks * 1024);
    EXPECT_TRUE(image == expected_image(c.expected, root_time(image, c.expected)));
  }
}

struct VersionCase {
  std::vector<std::string> options;
  int version;
  std::uint16_t magic;
  std::uint32_t entry;
};

TEST(MkfsMinix, VersionAndNameLength) {
  // A name length of 30 doubles the entry size in each version but changes the magic only in
  // version 1. A length of 20 acts like 14. Where two different version flags are given, the later
  // one, which is also the higher, takes effect.
  const std::vector<VersionCase> cases = {
      {{}, 1, 0x137F, 16},           {{"-1"}, 1, 0x137F, 16},
      {{"-n", "30"}, 1, 0x138F, 32}, {{"--namelength", "30"}, 1, 0x138F, 32},
      {{"-n", "14"}, 1, 0x137F, 16}, {{"-n", "20"}, 1, 0x137F, 16},
      {{"-2"}, 2, 0x2468, 16},       {{"-2", "-n", "30"}, 2, 0x2468, 32},
      {{"-1", "-2"}, 2, 0x2468, 16}, {{"-3"}, 3, 0x4D5A, 16},
      {{"-2", "-3"}, 3, 0x4D5A, 16}, {{"-3", "-n", "30"}, 3, 0x4D5A, 32},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(mkfs_fixture::joined(c.options));
    TempDir dir;
    const std::string img = dir.file("v.img");
    std::vector<std::string> args = c.options;
    args.push_back(img);
    args.push_back("100");
    auto r = run("qzmkfs_minix", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "mkfs.minix: Minix v" + std::to_string(c.version) + " filesystem created on " + img + "\n");
    // 100 blocks give 33 inodes, one more than a single table block holds, so the table takes two
    // blocks and the data starts at 6.
    const Expected e{100, 33, 1, 1, 6, c.magic, c.entry};
    const std::string image = read_bytes(img);
    ASSERT_EQ(image.size(), 102400u);
    EXPECT_TRUE(image == expected_image(e, root_time(image, e)));
  }
}

// The size comes from the existing file when BLOCKS is not given.
TEST(MkfsMinix, SizeFromExistingFile) {
  struct Case {
    std::string name;
    std::uint64_t existing;  // bytes of the file before the run
    std::vector<std::string> blocks;
    std::uint64_t expected_blocks;
  };
  // The size is rounded down to whole blocks: 12000 / 1024 gives 11, and the file shrinks to 11264
  // bytes. An explicit BLOCKS overrides the old length both ways, cutting 300000 bytes to 10240 or
  // extending 10240 to 20480.
  const std::vector<Case> cases = {
      {"empty file gives the default", 0, {}, 2048},
      {"partial block is dropped", 12000, {}, 11},
      {"exactly ten blocks", 10240, {}, 10},
      {"BLOCKS wins and the file is truncated", 300000, {"10"}, 10},
      {"BLOCKS larger than the file", 10240, {"20"}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.write("old.img", std::string(c.existing, 'x'));
    std::vector<std::string> args{img};
    args.insert(args.end(), c.blocks.begin(), c.blocks.end());
    auto r = run("qzmkfs_minix", args);
    EXPECT_EQ(r.status, 0);
    const std::string image = read_bytes(img);
    EXPECT_EQ(image.size(), c.expected_blocks * 1024);
    // Offset 1026 is the block count, the second field of the superblock.
    EXPECT_EQ(image.substr(1026, 2), le16(static_cast<std::uint32_t>(c.expected_blocks)));
  }
}

TEST(MkfsMinix, SymbolicLinkIsFollowedForTheSize) {
  TempDir dir;
  const std::string target = dir.write("target.img", std::string(20480, 'x'));
  const std::string link = dir.file("link.img");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto r = run("qzmkfs_minix", {link});
  EXPECT_EQ(r.status, 0);
  // 20480 / 1024 is 20. The link's own size is only the length of the path it stores, which would
  // be far too small for ten blocks.
  EXPECT_EQ(r.err, "mkfs.minix: 20 blocks of 1024 bytes, max size 0 MiB\n");
  EXPECT_EQ(read_bytes(target).size(), 20480u);
  // Offset 1040 is the magic, 16 bytes into the superblock, and finding it in the target shows
  // that the write also went through the link.
  EXPECT_EQ(read_bytes(target, 1040, 2), hex("7F 13"));
}

// Refusals come before the size line and before the target is opened.
TEST(MkfsMinix, RefusedBeforeTheTargetIsOpened) {
  const std::string too_few = "not enough space (minimum 10 blocks required)";
  const std::string too_many = "too many blocks (maximum 65535)";
  // The block count is judged first, then zero inodes, then whether the root directory fits. The
  // largest 64-bit number still parses, so it meets the range check and not a usage error. For
  // 2000 blocks, 100000 inodes are first lowered to 65535, which puts the first data zone at 2059.
  // With 192 inodes the table takes six blocks and the root would need block 10, one past the last
  // of ten.
  mkfs_fixture::expect_refusals(
      "qzmkfs_minix", "mkfs.minix",
      {
          {"nine blocks", std::nullopt, {"9"}, too_few},
          {"zero blocks", std::nullopt, {"0"}, too_few},
          {"small existing file", 5000, {}, too_few},
          {"existing file one byte short", 10239, {}, too_few},
          {"too few blocks wins over zero inodes", std::nullopt, {"-i", "0", "5"}, too_few},
          {"65536 blocks", std::nullopt, {"65536"}, too_many},
          {"huge block count", std::nullopt, {"18446744073709551615"}, too_many},
          {"too many blocks wins over the inode count", std::nullopt, {"-i", "100000", "65536"}, too_many},
          {"zero inodes", std::nullopt, {"-i", "0", "100"}, "too few inodes (minimum 1)"},
          {"zero inodes on an existing file", 20480, {"-i", "0"}, "too few inodes (minimum 1)"},
          {"inode table past the image",
           std::nullopt,
           {"-i", "100000", "2000"},
           "too many inodes for 2000 blocks"},
          {"root directory just past the image",
           std::nullopt,
           {"-i", "192", "10"},
           "too many inodes for 10 blocks"},
      });
}

// Arguments that pass the checks print the size line first, so an open error follows it on
// standard error and the success line is missing.
TEST(MkfsMinix, OpenFailureAfterTheSizeLine) {
  TempDir dir;
  const std::string missing = dir.file("no/such/dir/disk.img");
  const std::string directory = dir.file("adir");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  struct Case {
    std::string target;
    std::string error;
  };
  const std::vector<Case> cases = {
      {missing, "No such file or directory (os error 2)"},
      {directory, "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = run("qzmkfs_minix", {c.target, "10"});
    fenko::testing::expect_result(r, "",
                                  "mkfs.minix: 10 blocks of 1024 bytes, max size 0 MiB\nmkfs.minix: " +
                                      c.target + ": " + c.error + "\n",
                                  1);
  }
}

TEST(MkfsMinix, CreatedFileHasPermissionsBeforeUmask) {
  TempDir dir;
  const std::string img = dir.file("perm.img");
  auto r = run("qzmkfs_minix", {img, "10"});
  ASSERT_EQ(r.status, 0);
  struct stat st{};
  ASSERT_EQ(::stat(img.c_str(), &st), 0);
  // The runner keeps the test's umask; 0666 with it applied.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(MkfsMinix, UsageErrors) {
  TempDir dir;
  const std::string img = dir.file("u.img");
  // 4294967296 is one more than 32 bits can hold and fails to parse, unlike 100000, which is
  // accepted and lowered. "-7" is taken for an option. Repeating -1 is an error although -1
  // followed by -2 is allowed.
  fenko::testing::expect_usage_errors("qzmkfs_minix", {
                                                          {},
                                                          {"-i", "abc", img},
                                                          {"-i", "-5", img},
                                                          {"-i", "4294967296", img},
                                                          {"-n", "x", img},
                                                          {img, "ten"},
                                                          {img, "-7"},
                                                          {img, "10", "extra"},
                                                          {"-V", img},
                                                          {"-1", "-1", img},
                                                      });
  EXPECT_NE(::access(img.c_str(), F_OK), 0);
}

TEST(MkfsMinix, HelpNamesEveryOption) {
  fenko::testing::expect_help("qzmkfs_minix",
                              "Make a Minix filesystem\n\n"
                              "Usage: qzmkfs_minix [OPTIONS] <DEVICE> [BLOCKS]\n\n"
                              "Arguments:\n"
                              "  <DEVICE>  Device or image file to format\n"
                              "  [BLOCKS]  Number of 1024-byte blocks\n\n"
                              "Options:\n"
                              "  -1                             Version 1 (default)\n"
                              "  -2                             Version 2\n"
                              "  -3                             Version 3\n"
                              "  -i, --inodes <INODES>          Number of inodes\n"
                              "  -n, --namelength <NAMELENGTH>  Name length (14 or 30)\n"
                              "  -h, --help                     Print help\n");
}

}  // namespace
