// blkid end to end on image files made here, on images made by the suite's own
// builders (the formats blkid recognises and they write must meet), and over
// fixture /sys/block and /dev trees in the child's private mount namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

// `size` zero bytes with `bytes` at `offset`.
std::string image(std::size_t size, std::size_t offset = 0, const std::string& bytes = "") {
  // A std::string of zero bytes rather than a C string, so every NUL counts towards the size. With
  // the default arguments the result is all zeros, the input for the cases where nothing should be
  // recognised.
  std::string data(size, '\0');
  // Replacing as many bytes as are inserted keeps the length at `size`, provided offset plus bytes
  // fits: 4086 + 10 ends at 4096, the last byte of a 4096-byte image. A longer run would grow the
  // string, and an offset beyond `size` throws std::out_of_range.
  data.replace(offset, bytes.size(), bytes);
  return data;
}

std::string fat32(const std::string& label) {
  // The label goes at 71 and the type string at 82, so a label has 11 bytes. A longer one would
  // overwrite "FAT32   " and the image would no longer be the one the cases expect.
  std::string data = image(512, 82, "FAT32   ");
  data.replace(71, label.size(), label);
  return data;
}

TEST(Blkid, ProbesTheOperand) {
  TempDir dir;
  // The four bytes are 0x1BADFACE in little-endian order, the whole file. "three" is the same
  // magic cut one byte short, so a probe must cope with a file that ends inside a magic.
  dir.write("bfs4", "\xCE\xFA\xAD\x1B");
  dir.write("three", "\xCE\xFA\xAD");
  dir.write("empty", "");
  // 70000 bytes reach past 65608, the end of the btrfs magic used below, so the zeros are rejected
  // on content and not because the file is too short.
  dir.write("zeros", image(70000));
  dir.write("swap", image(8192, 4086, "SWAPSPACE2"));
  dir.write("quote", fat32("a\"b"));
  dir.write("shell", fat32("$(x)`y`\\"));
  dir.write("lines", fat32("x\nLABEL=\x1b"));
  // The literal is split because a hex escape takes every hex digit that follows: "\x9B2J" would
  // be read as \x9B2. The bytes C2 9B encode U+009B, which must come out as the text \x9b.
  dir.write("csi", fat32("\xC2\x9B"
                         "2J"));
  // FF and FE are each invalid in UTF-8, and each becomes its own U+FFFD (EF BF BD) in the
  // expected output.
  dir.write("bad", fat32("\xFF\xFE ok"));
  // The cast makes the shift 64 bits wide; 1 << 40 on an int would overflow. The file is sparse,
  // so the terabyte takes almost no disk space, and only the magic at 65600 (65536 + 64) is
  // written.
  fenko::testing::make_sparse(dir.file("large"), std::uint64_t{1} << 40);
  fenko::testing::write_bytes(dir.file("large"), 65600, "_BHRfS_M");
  RunOptions o;
  // Running inside the directory lets operands be bare names, so the expected lines show the path
  // exactly as typed, "./swap" included.
  o.cwd = dir.path();
  const std::vector<Case> cases = {
      {"bfs of four bytes", {"bfs4"}, "bfs4: TYPE=\"bfs\"\n", "", 0},
      {"three bytes", {"three"}, "", "", 0},
      {"empty file", {"empty"}, "", "", 0},
      {"nothing recognised", {"zeros"}, "", "", 0},
      {"path as given", {"./swap"}, "./swap: TYPE=\"swap\"\n", "", 0},
      {"quote escaped", {"quote"}, "quote: TYPE=\"vfat\" LABEL=\"a\\\"b\"\n", "", 0},
      {"shell characters escaped", {"shell"}, "shell: TYPE=\"vfat\" LABEL=\"\\$(x)\\`y\\`\\\\\"\n", "", 0},
      {"no second line forged", {"lines"}, "lines: TYPE=\"vfat\" LABEL=\"x\\x0aLABEL=\\x1b\"\n", "", 0},
      {"C1 control", {"csi"}, "csi: TYPE=\"vfat\" LABEL=\"\\x9b2J\"\n", "", 0},
      {"bytes that are not UTF-8",
       {"bad"},
       "bad: TYPE=\"vfat\" LABEL=\"\xEF\xBF\xBD\xEF\xBF\xBD ok\"\n",
       "",
       0},
      {"only the head of a terabyte", {"large"}, "large: TYPE=\"btrfs\"\n", "", 0},
      {"missing file", {"nope"}, "", "blkid: nope: No such file or directory (os error 2)\n", 0},
      {"directory", {"."}, "", "blkid: .: Is a directory (os error 21)\n", 0},
  };
  // Every case expects status 0: a missing file or a directory is reported on stderr but does not
  // change the exit status.
  fenko::testing::expect_cases("qzblkid", cases, o);
}

TEST(Blkid, UnreadableFile) {
  skip_unless_root("dropping privileges");
  TempDir dir;
  // The content is a valid bfs magic, so a run that managed to read the file would print a TYPE
  // line and fail the case. Mode 0600 leaves it readable to its owner, which is why the test needs
  // root and then drops it.
  const std::string secret = dir.write("secret", "\xCE\xFA\xAD\x1B", 0600);
  RunOptions o;
  o.drop_privileges = true;
  fenko::testing::expect_cases(
      "qzblkid",
      {{"permission denied", {secret}, "", "blkid: " + secret + ": Permission denied (os error 13)\n", 0}},
      o);
}

// Without an operand: every /sys/block entry whose /dev node exists, probed;
// a node whose read fails is reported and the walk goes on.
TEST(Blkid, WalksSysBlock) {
  skip_unless_root();
  RunOptions o;
  o.trees["/sys/block"] = {{"sda/", ""}, {"sdb/", ""}, {"sdc/", ""}, {"sdd/", ""}};
  // Each disk covers one outcome: sda is swap, sdb is a directory whose read fails, sdc has no
  // node and is passed over silently, and sdd holds 100 zero bytes that match nothing.
  o.trees["/dev"] = {{"sda", image(4096, 4086, "SWAP-SPACE")}, {"sdb/", ""}, {"sdd", image(100)}};
  fenko::testing::expect_cases(
      "qzblkid",
      {{"walk", {}, "/dev/sda: TYPE=\"swap\"\n", "blkid: /dev/sdb: Is a directory (os error 21)\n", 0}}, o);

  // One disk per fixture where the order would show.
  o.trees["/dev"] = {{"sda", image(4, 0, "hsqs")}, {"sdb", image(4, 0, "sqsh")}};
  // /sys/block still lists four disks, but sdc and sdd now have no node, so two lines are
  // expected. "hsqs" and "sqsh" are the squashfs magic in its two byte orders.
  RunResult r = fenko::testing::run("qzblkid", o);
  // Directory entries come in no guaranteed order, so both orders of the two lines pass.
  EXPECT_TRUE(r.out == "/dev/sda: TYPE=\"squashfs\"\n/dev/sdb: TYPE=\"squashfs\"\n" ||
              r.out == "/dev/sdb: TYPE=\"squashfs\"\n/dev/sda: TYPE=\"squashfs\"\n")
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  // With a regular file in place of /sys/block the listing itself fails, and that ends quietly
  // with status 0.
  RunOptions unlistable;
  unlistable.trees["/sys"] = {{"block", "a file, not a directory"}};
  fenko::testing::expect_cases("qzblkid", {{"unlistable /sys/block", {}, "", "", 0}}, unlistable);
}

TEST(Blkid, Help) {
  fenko::testing::expect_help("qzblkid",
                              "Locate/print block device attributes\n\n"
                              "Usage: qzblkid [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device to probe\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"a", "b"}, {"-x"}}) {
    SCOPED_TRACE(args[0]);
    fenko::testing::expect_usage_error(fenko::testing::run("qzblkid", args));
  }
}

// The suite's builders write what blkid recognises.
TEST(Blkid, ImagesOfTheSuitesBuilders) {
  TempDir dir;
  auto made = [](const RunResult& r) { EXPECT_EQ(r.status, 0) << r.err; };
  auto blkid = [](const std::string& path) { return fenko::testing::run("qzblkid", {path}); };

  const std::string swap = dir.file("swap.img");
  fenko::testing::make_sparse(swap, 1 << 20);
  RunOptions mkswap;
  mkswap.args = {"-L", "label", "-U", "0123456789abcdef0123456789abcdef", swap};
  mkswap.fence = {{.syscall = "swapon", .error = 0, .string_arg = 0}};
  made(fenko::testing::run("qzmkswap", mkswap));
  // A swap area's UUID and label are not reported.
  EXPECT_EQ(blkid(swap).out, swap + ": TYPE=\"swap\"\n");

  const std::vector<std::vector<std::string>> minix = {{"-1"}, {"-1", "-n", "30"}, {"-2"}, {"-3"}};
  for (std::size_t i = 0; i < minix.size(); ++i) {
    // The argument count tells the two "-1" variants apart: the traces read "-1 1" and "-1 3".
    SCOPED_TRACE(minix[i][0] + " " + std::to_string(minix[i].size()));
    const std::string path = dir.file("minix" + std::to_string(i) + ".img");
    std::vector<std::string> args = minix[i];
    // The path goes first and the size last, so the second variant runs as path, -1, -n, 30, 64.
    // Unlike the swap image, this file is not created beforehand.
    args.insert(args.begin(), path);
    args.push_back("64");
    made(fenko::testing::run("qzmkfs_minix", args));
    EXPECT_EQ(blkid(path).out, path + ": TYPE=\"minix\"\n");
  }

  const std::string bfs = dir.file("bfs.img");
  made(fenko::testing::run("qzmkfs_bfs", {bfs, "3"}));
  EXPECT_EQ(blkid(bfs).out, bfs + ": TYPE=\"bfs\"\n");

  ASSERT_EQ(::mkdir(dir.file("src").c_str(), 0755), 0);
  dir.write("src/a", "alpha");
  const std::string cramfs = dir.file("cramfs.img");
  made(fenko::testing::run("qzmkfs_cramfs", {dir.file("src"), cramfs}));
  EXPECT_EQ(blkid(cramfs).out, cramfs + ": TYPE=\"cramfs\"\n");
}

// A primary volume descriptor that isosize accepts is iso9660 to blkid, and so
// is one of another descriptor type.
TEST(Blkid, VolumeDescriptorIsosizeAccepts) {
  TempDir dir;
  std::string pvd(2048, '\0');
  // Type byte 1 and "CD001" are separate literals because C, D, 0 and 1 are hex digits and would
  // be swallowed by the \x01 escape.
  pvd.replace(0, 6,
              "\x01"
              "CD001");
  pvd[6] = 1;
  pvd[80] = 0x10;   // 16 blocks
  pvd[129] = 0x08;  // of 2048 bytes
  const std::string iso = dir.file("a.iso");
  // 32768 + 2048, so the image ends with the descriptor. isosize must answer 16 * 2048 = 32768,
  // which differs from the file size and so shows that the number comes from the descriptor.
  fenko::testing::make_sparse(iso, 34816);
  fenko::testing::write_bytes(iso, 32768, pvd);
  const RunResult size = fenko::testing::run("qzisosize", {iso});
  EXPECT_EQ(size.out, "32768\n");
  EXPECT_EQ(size.status, 0);
  EXPECT_EQ(fenko::testing::run("qzblkid", {iso}).out, iso + ": TYPE=\"iso9660\"\n");

  // Only the type byte changes, from 1 to 2; "CD001" after it stays in place.
  fenko::testing::write_bytes(iso, 32768, "\x02");
  EXPECT_EQ(fenko::testing::run("qzblkid", {iso}).out, iso + ": TYPE=\"iso9660\"\n");
}

}  // namespace
