// lsblk end to end over fixture trees put over /sys/block, with a fixture mount
// table over /proc/self/mounts, in the child's private mount namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using Tree = std::map<std::string, std::string>;

// The line stands even when no device matches: those rows expect it alone, with status 0.
const std::string kHeader = "NAME         MAJ:MIN RM   RO        SIZE TYPE  MOUNTPOINTS\n";

// Padding in characters: "├─" is two characters of three bytes each.
std::string pad(std::string text, std::size_t width, bool left = false) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the six bytes of "├─"
  // count as 2.
  std::size_t chars = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  // Text that is too long is kept whole, as the columns do. The early return also keeps the
  // unsigned subtraction below from wrapping round to a huge width.
  if (chars >= width) return text;
  const std::string blanks(width - chars, ' ');
  return left ? blanks + text : text + blanks;
}

// Builds the expected row of a disk: name and device number padded on the right, the flags and the
// size on the left. The two blanks after "disk" stay when there is no mount point, so such a row
// ends in blanks.
std::string disk(const std::string& name, const std::string& dev, const std::string& rm,
                 const std::string& ro, const std::string& size, const std::string& mount = "") {
  return pad(name, 12) + " " + pad(dev, 6) + " " + pad(rm, 4, true) + " " + pad(ro, 3, true) + " " +
         pad(size, 10, true) + " disk  " + mount + "\n";
}

// Builds the expected row of a partition. The two characters of the branch and a name padded to 10
// fill the same 12 as a disk's name. The ten blanks stand for the empty RM and RO columns with
// their separators, 1 + 4 + 1 + 3 + 1, so the sizes line up with the disk's.
std::string part(const std::string& name, const std::string& dev, const std::string& size,
                 const std::string& mount = "") {
  return "├─" + pad(name, 10) + " " + pad(dev, 6) + "          " + pad(size, 10, true) + " part  " + mount +
         "\n";
}

// The mount table is replaced even when none is given; otherwise mounts of the machine running the
// test could show up in the last column.
RunOptions fixture(const Tree& sys_block, const std::string& mounts = "") {
  RunOptions o;
  o.trees["/sys/block"] = sys_block;
  o.files["/proc/self/mounts"] = mounts;
  return o;
}

// 976773168 sectors: 500107862016 bytes, 465.8G.
const Tree kSda = {{"sda/dev", "8:0\n"},        {"sda/ro", "0\n"},         {"sda/removable", "0\n"},
                   {"sda/size", "976773168\n"}, {"sda/sda1/dev", "8:1\n"}, {"sda/sda1/size", "2048\n"},
                   {"sda/queue/", ""}};
// A blank in a mount point is written as \040 in the table, and the column is expected to keep
// that form. sda1 is mounted twice here; the rows show the first entry.
const std::string kSdaMounts =
    "proc /proc proc rw 0 0\n"
    "/dev/sda1 /mnt/my\\040disk ext4 rw 0 0\n"
    "/dev/sda1 /second ext4 rw 0 0\n";

TEST(Lsblk, DiskAndPartition) {
  // Putting the fixtures over /sys/block takes mount rights.
  skip_unless_root();
  // This row is spelled out and not built with disk(), so it does not depend on the widths set
  // there.
  const std::string sda = "sda          8:0       0   0     465.8G disk  \n";
  // 2048 sectors of 512 bytes are 1048576 bytes, shown as 1M, or in full with "-b".
  const std::string sda1 = part("sda1", "8:1", "1M", "/mnt/my\\040disk");
  // With "-b" the disk's size has 12 digits in a column of 10, so the type moves two places to the
  // right. Taking one "/dev/" from "/dev//dev/sda" leaves "/dev/sda", which is no disk's name. A
  // name that selects nothing is no error.
  const std::vector<Case> cases = {
      {"header, disk and partition", {}, kHeader + sda + sda1, "", 0},
      {"bytes push the last columns",
       {"-b"},
       kHeader + "sda          8:0       0   0 500107862016 disk  \n" +
           part("sda1", "8:1", "1048576", "/mnt/my\\040disk"),
       "",
       0},
      {"json changes nothing", {"-J"}, kHeader + sda + sda1, "", 0},
      {"device path", {"/dev/sda"}, kHeader + sda + sda1, "", 0},
      {"device name", {"sda"}, kHeader + sda + sda1, "", 0},
      {"only one /dev/ removed", {"/dev//dev/sda"}, kHeader, "", 0},
      {"partition name selects nothing", {"sda1"}, kHeader, "", 0},
      {"unknown name", {"sdz"}, kHeader, "", 0},
  };
  fenko::testing::expect_cases("qzlsblk", cases, fixture(kSda, kSdaMounts));
}

// A loop device is left out when its size reads as 0, even if asked for by name, unless "-a" is
// given. A size that cannot be read is different: loop2 is listed, with 0B. One bad byte anywhere
// in the mount table removes the mount points altogether, even those on well-formed lines.
TEST(Lsblk, Columns) {
  skip_unless_root();
  struct Fixture {
    std::string name;
    Tree tree;
    std::string mounts;
    std::vector<std::string> args;
    std::string rows;
  };
  // Sizes count sectors of 512 bytes: 2097152 gives 1G, 8 gives 4K, 3 gives 1536 bytes or 1.5K,
  // and 1 gives 512B. A missing or unparsable size shows as 0, while other missing attributes
  // leave their column empty. The 16 blanks in the nvme0n1 rows are the ten for RM and RO and the
  // six that pad "512B" to 10. A partition name of 10 characters just fills its column; one of 11
  // pushes the rest along.
  const std::vector<Fixture> fixtures = {
      {"removable read-only disk mounted whole",
       {{"sr0/dev", "11:0"}, {"sr0/ro", "1"}, {"sr0/removable", "1"}, {"sr0/size", "2097152"}},
       "/dev/mapper/x /other ext4 rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\n",
       {},
       disk("sr0", "11:0", "1", "1", "1G", "/media/cd")},
      {"mounted through another name shows none",
       {{"dm-0/dev", "253:0"}, {"dm-0/ro", "0"}, {"dm-0/removable", "0"}, {"dm-0/size", "8"}},
       "/dev/mapper/root / ext4 rw 0 0\n",
       {},
       disk("dm-0", "253:0", "0", "0", "4K")},
      {"attributes trimmed, unreadable ones empty",
       {{"vdb/dev", " 252:16 \n"}, {"vdb/ro", "\xFF\n"}, {"vdb/size", "\t3\n"}},
       "",
       {},
       disk("vdb", "252:16", "", "", "1.5K")},
      {"no attribute at all", {{"sdx/", ""}}, "", {"-b"}, disk("sdx", "", "", "", "0")},
      {"size that does not parse", {{"sdy/size", "-8"}}, "", {}, disk("sdy", "", "", "", "0B")},
      {"table not UTF-8 as a whole gives no mount point",
       {{"sdw/dev", "8:32"}, {"sdw/size", "0"}},
       "/dev/sdw /data ext4 rw 0 0\n\xFF\n",
       {},
       disk("sdw", "8:32", "", "", "0B")},
      {"partition name of 10 characters",
       {{"nvme0n1/dev", "259:0"}, {"nvme0n1/nvme0n1p10/dev", "259:10"}, {"nvme0n1/nvme0n1p10/size", "1"}},
       "",
       {},
       disk("nvme0n1", "259:0", "", "", "0B") + "├─nvme0n1p10 259:10" + std::string(16, ' ') +
           "512B part  \n"},
      {"partition name of 11 characters",
       {{"nvme0n1/dev", "259:0"}, {"nvme0n1/nvme0n1p100/dev", "259:100"}, {"nvme0n1/nvme0n1p100/size", "1"}},
       "",
       {},
       disk("nvme0n1", "259:0", "", "", "0B") + "├─nvme0n1p100 259:100" + std::string(16, ' ') +
           "512B part  \n"},
      {"loop device of size 0 left out", {{"loop0/size", "0\n"}}, "", {}, ""},
      {"loop device of size 0 with -a", {{"loop0/size", "0\n"}}, "", {"-a"}, disk("loop0", "", "", "", "0B")},
      {"loop device of size 0 asked for by name", {{"loop0/size", "0"}}, "", {"loop0"}, ""},
      {"loop device of size 0 by name with -a",
       {{"loop0/size", "0"}},
       "",
       {"--all", "loop0"},
       disk("loop0", "", "", "", "0B")},
      {"loop device with a size",
       {{"loop1/size", "8"}, {"loop1/dev", "7:1"}},
       "",
       {},
       disk("loop1", "7:1", "", "", "4K")},
      {"loop device whose size cannot be read",
       {{"loop2/dev", "7:2"}},
       "",
       {},
       disk("loop2", "7:2", "", "", "0B")},
      {"name shorter than loop", {{"loo/size", "0"}}, "", {}, disk("loo", "", "", "", "0B")},
  };
  // expect_cases takes one set of options for all its cases; the tree differs from row to row
  // here, so each row is run by itself.
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    RunOptions o = fixture(f.tree, f.mounts);
    o.args = f.args;
    const RunResult r = fenko::testing::run("qzlsblk", o);
    fenko::testing::expect_result(r, kHeader + f.rows, "", 0);
  }
}

// A tmpfs mounted with the source /dev/zz in the run's own namespace, on a
// mount point holding ESC, BEL and U+009B, which the kernel writes as they
// are: the column shows each of their bytes in the table's octal form.
TEST(Lsblk, ControlCharactersOfTheMountPointAreEscaped) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows: unsplit, "\x9b2" would be read as one escape.
  const std::string name =
      "m\x1b]0;t\x07\xc2\x9b"
      "2J";
  fenko::testing::write_tree(dir.path(), {{name + "/", ""}});
  RunOptions o =
      fixture({{"zz/dev", "254:0\n"}, {"zz/ro", "0\n"}, {"zz/removable", "1\n"}, {"zz/size", "8\n"}});
  // fixture() has put an empty table over /proc/self/mounts; left there, it would hide the mount
  // made below and the column would be empty.
  o.files.clear();  // the namespace's own mount table
  // The source must be "/dev/" and the disk's name, since a mount under another name is not
  // matched, as the dm-0 row shows.
  o.mounts[dir.file(name)] = "/dev/zz";
  // ESC is 033 and BEL is 007 in octal. U+009B is the two bytes C2 and 9B, so it becomes \302\233,
  // and the "2J" after it is plain text.
  const std::string row = disk("zz", "254:0", "1", "0", "4K", dir.file("m\\033]0;t\\007\\302\\2332J"));
  fenko::testing::expect_cases(
      "qzlsblk", {{"all disks", {}, kHeader + row, "", 0}, {"by name", {"/dev/zz"}, kHeader + row, "", 0}},
      o);
}

// The listing order is the directory's: several disks and partitions compared as sets.
TEST(Lsblk, SeveralDisksInListingOrder) {
  skip_unless_root();
  // loop0 has size 0 and is left out, so five lines remain: sda with two partitions and sdb with
  // one.
  const Tree tree = {{"sda/size", "2"}, {"sda/sda1/size", "1"}, {"sda/sda2/size", "1"},
                     {"sdb/size", "4"}, {"sdb/sdb1/size", "2"}, {"loop0/size", "0"}};
  const RunResult r = fenko::testing::run("qzlsblk", fixture(tree));
  ASSERT_EQ(r.status, 0);
  // The header must be there before it is cut off by its length; substr would throw on a shorter
  // output.
  ASSERT_TRUE(r.out.starts_with(kHeader));
  // Each disk's block: its row, then its partitions in any order.
  std::vector<std::string> lines;
  std::string rest = r.out.substr(kHeader.size());
  // Each line keeps its newline, so it can be compared directly with what disk() and part()
  // return.
  for (std::size_t nl; (nl = rest.find('\n')) != std::string::npos; rest.erase(0, nl + 1))
    lines.push_back(rest.substr(0, nl + 1));
  ASSERT_EQ(lines.size(), 5u);
  const std::string sda = disk("sda", "", "", "", "1K"), sdb = disk("sdb", "", "", "", "2K");
  // A row that is not found gives index 5, which the assertion below rejects.
  const std::size_t a = std::find(lines.begin(), lines.end(), sda) - lines.begin();
  const std::size_t b = std::find(lines.begin(), lines.end(), sdb) - lines.begin();
  // The block of sda is three lines long and that of sdb two, so the second block starts at 3 or
  // at 2. This also keeps the indexes a + 3 and b + 1 used below within the five lines.
  ASSERT_TRUE((a == 0 && b == 3) || (b == 0 && a == 2)) << r.out;
  std::vector<std::string> sda_parts(lines.begin() + a + 1, lines.begin() + a + 3);
  // Sorting removes the directory's order, so sda1 can be expected before sda2.
  std::sort(sda_parts.begin(), sda_parts.end());
  EXPECT_EQ(sda_parts, (std::vector<std::string>{part("sda1", "", "512B"), part("sda2", "", "512B")}));
  EXPECT_EQ(lines[b + 1], part("sdb1", "", "1K"));
}

TEST(Lsblk, UnlistableSysBlock) {
  skip_unless_root();
  RunOptions o;
  // Here /sys/block is a regular file, so listing it fails with error 20.
  o.trees["/sys"] = {{"block", "a file, not a directory"}};
  // The header has been written by the time the listing fails, so it is expected along with the
  // message and status 1.
  fenko::testing::expect_cases(
      "qzlsblk", {{"header stands", {}, kHeader, "lsblk: Not a directory (os error 20)\n", 1}}, o);
  // A reader that has gone takes the header, never the message and status.
  o.stdout_reader_gone = true;
  fenko::testing::expect_cases("qzlsblk",
                               {{"reader gone", {}, "", "lsblk: Not a directory (os error 20)\n", 1}}, o);
}

TEST(Lsblk, HelpAndUsage) {
  fenko::testing::expect_help("qzlsblk",
                              "List block devices\n\n"
                              "Usage: qzlsblk [OPTIONS] [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device to list\n\n"
                              "Options:\n"
                              "  -a, --all    Show all devices\n"
                              "  -b, --bytes  Print sizes in bytes\n"
                              "  -J, --json   JSON output\n"
                              "  -h, --help   Print help\n");
  // The rows are a second device, an unknown option, a value given to a flag and an argument that
  // is not UTF-8. Every row needs at least one argument, because the trace reads args[0].
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"sda", "sdb"}, {"-x"}, {"--bytes=1"}, {"\xFF"}}) {
    SCOPED_TRACE(args[0]);
    fenko::testing::expect_usage_error(fenko::testing::run("qzlsblk", args));
  }
}

}  // namespace
