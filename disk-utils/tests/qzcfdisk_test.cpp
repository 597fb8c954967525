// cfdisk end to end: the summary of image files, the size texts, the type
// names, the terminal branch through a pseudo-terminal, and the default
// device inside a private /dev.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "mbr_fixture.hpp"

namespace {

using fenko::testing::expect_result;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using mbr_fixture::sp;

constexpr std::uint64_t kGiB = 1073741824ULL;

// top() ends with these two lines, so they are expected even when no partition row follows.
const std::string kTable =
    "    Device           Start        End    Sectors   Size Type\n"
    "    ------           -----        ---    -------   ---- ----\n";
// Expected only when the program runs on a pseudo-terminal; the other summaries are compared whole
// and must not contain it.
const std::string kMenu =
    "\n"
    "   [New]  [Delete]  [Type]  [Write]  [Quit]\n"
    "\n"
    "cfdisk: interactive TUI not available in this build.\n"
    "cfdisk: use fdisk or sfdisk for partition modifications.\n";

// The size text is passed in rather than computed, so each case states the rounding it expects.
// The sector count is a whole-number division: 600 bytes and 519 bytes both give 1 sector.
std::string top(const std::string& device, const std::string& size_text, std::uint64_t bytes,
                const std::string& label) {
  return "                        Disk: " + device + "\n" + "            Size: " + size_text + ", " +
         std::to_string(bytes) + " bytes, " + std::to_string(bytes / 512) + " sectors\n" +
         "         Label: " + label + "\n" + "  Device Model: (unknown)\n\n" + kTable;
}

// Runs inside the temporary directory, so operands such as "img" are relative and the expected
// text need not contain the directory's path.
RunResult cfdisk(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  return fenko::testing::run("qzcfdisk", o);
}

const std::string kOne = mbr_fixture::sector({{1, 0x80, 0x83, 2048, 204800}});
const std::string kRowOne = "    img1              2048        206847      204800  100.0 M Linux\n";

TEST(Cfdisk, SummaryOfImages) {
  // The head is the data for the front of the image and size is the length of the whole file, so a
  // small head can stand in a large image.
  struct Case {
    std::string name;
    std::string head;
    std::uint64_t size;
    std::vector<std::string> args;
    std::string out;
  };
  // A slot is listed only if it has both a type and a length: slot 1 with count 0 and slot 3 with
  // type 0 give no row. Slot 4 covers 100 + 3 - 1 = 102 and 3 * 512 = 1536 bytes, 1.5 K. The
  // widest entry ends at 4294967295 + 4294967295 - 1 = 8589934589, which needs more than 32 bits,
  // and is listed although the image has just 8 sectors.
  std::vector<Case> cases = {
      {"one partition", kOne, kGiB, {"img"}, top("img", "1.0 G", kGiB, "dos") + kRowOne},
      {"colour option changes nothing",
       kOne,
       kGiB,
       {"-L", "always", "img"},
       top("img", "1.0 G", kGiB, "dos") + kRowOne},
      {"joined colour value", kOne, kGiB, {"-Lx", "img"}, top("img", "1.0 G", kGiB, "dos") + kRowOne},
      {"long colour option",
       kOne,
       kGiB,
       {"--color=never", "img"},
       top("img", "1.0 G", kGiB, "dos") + kRowOne},
      {"zero ignores the table", kOne, kGiB, {"-z", "img"}, top("img", "1.0 G", kGiB, "unknown")},
      {"slots 2 and 4; unused slots skipped",
       mbr_fixture::sector(
           {{1, 0, 0x83, 5, 0}, {2, 0, 0x82, 63, 1}, {3, 0, 0x00, 5, 100}, {4, 0x80, 0x05, 100, 3}}),
       1048576,
       {"img"},
       top("img", "1.0 M", 1048576, "dos") + "    img2" + sp(16) + "63" + sp(12) + "63" + sp(11) + "1" +
           sp(2) + "512 B Linux swap\n" + "    img4" + sp(15) + "100" + sp(11) + "102" + sp(11) + "3" +
           sp(2) + "1.5 K Unknown\n"},
      {"widest entry pushes the row",
       mbr_fixture::sector({{3, 0, 0x0c, 0xFFFFFFFFu, 0xFFFFFFFFu}}),
       4096,
       {"img"},
       top("img", "4.0 K", 4096, "dos") + "    img3" + sp(8) + "4294967295" + sp(4) + "8589934589" + sp(2) +
           "4294967295" + sp(2) + "2.0 T W95 FAT32\n"},
      {"gpt", mbr_fixture::gpt_head(), kGiB, {"img"}, top("img", "1.0 G", kGiB, "gpt")},
      {"600 bytes without signature",
       std::string(512, '\x09'),
       600,
       {"img"},
       top("img", "600 B", 600, "unknown")},
      {"519 bytes with signature", kOne, 519, {"img"}, top("img", "519 B", 519, "dos") + kRowOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so no image is left over from the one before.
    TempDir dir;
    mbr_fixture::make_image(dir.file("img"), c.size, c.head);
    expect_result(cfdisk(dir, c.args), c.out, "", 0);
  }
}

TEST(Cfdisk, TypeNames) {
  struct Case {
    std::uint8_t type;
    std::string name;
  };
  // Types 0x0b and 0x0c share one name, and codes without a name of their own, 0x05 among them,
  // are expected as "Unknown".
  std::vector<Case> cases = {
      {0x07, "HPFS/NTFS/exFAT"}, {0x0b, "W95 FAT32"},  {0x0c, "W95 FAT32"}, {0x0e, "W95 FAT16"},
      {0x82, "Linux swap"},      {0x83, "Linux"},      {0x8e, "Linux LVM"}, {0xee, "GPT"},
      {0xef, "EFI System"},      {0xfd, "Linux RAID"}, {0x05, "Unknown"},   {0x01, "Unknown"},
      {0xff, "Unknown"},
  };
  for (const auto& c : cases) {
    // Names repeat in the table, so the type is added to tell the cases apart. to_string() takes
    // it as an integer and prints it in decimal.
    SCOPED_TRACE(c.name + " " + std::to_string(c.type));
    TempDir dir;
    // Two sectors from 2048 end at 2049 and make 1024 bytes, 1.0 K. The 1048576-byte image has
    // sectors 0 to 2047, so the partition starts just past its end and must be listed all the
    // same.
    mbr_fixture::make_image(dir.file("img"), 1048576, mbr_fixture::sector({{1, 0, c.type, 2048, 2}}));
    expect_result(cfdisk(dir, {"img"}),
                  top("img", "1.0 M", 1048576, "dos") + "    img1" + sp(14) + "2048" + sp(10) + "2049" +
                      sp(11) + "2" + sp(2) + "1.0 K " + c.name + "\n",
                  "", 0);
  }
}

// The size text of the Size line for devices of many lengths.
TEST(Cfdisk, SizeTexts) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  // The unit is chosen before the number is rounded: 1048575 bytes is still below 1048576 and
  // stays in K, where 1023.999 rounds to 1024.0. Below 1024 the text is a plain count without a
  // decimal.
  std::vector<Case> cases = {
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 K"},
      {1536, "1.5 K"},
      {1048575, "1024.0 K"},
      {1048576, "1.0 M"},
      {104857600, "100.0 M"},
      {kGiB, "1.0 G"},
      {1099511627776ULL, "1.0 T"},
      {1099511627776ULL * 3 / 2, "1.5 T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    // A first sector of zeros has no signature, so the label is "unknown" and no rows follow; the
    // Size line is what varies between cases.
    mbr_fixture::make_image(dir.file("img"), c.bytes, std::string(512, '\0'));
    expect_result(cfdisk(dir, {"img"}), top("img", c.text, c.bytes, "unknown"), "", 0);
  }
}

// Beyond T there is no further unit; a sparse file on a memory filesystem can
// be that large.
TEST(Cfdisk, TeraIsTheLastUnit) {
  // The process id keeps test processes that run at the same time from sharing one file.
  const std::string path = "/dev/shm/cfdisk-test-" + std::to_string(::getpid());
  // Empties a file left under this name by an earlier run. truncate() does not create files, so
  // ENOENT is the normal result; after another error the path cannot be used and the test is
  // skipped.
  if (::truncate(path.c_str(), 0) != 0 && errno != ENOENT) GTEST_SKIP();
  fenko::testing::make_sparse(path, 1ULL << 50);
  struct stat st{};
  // The length is read back because a filesystem may not take a file of 2^50 bytes; the summary is
  // checked only if it did.
  bool large = ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == (1ULL << 50);
  if (large) {
    RunOptions o;
    o.args = {path};
    // 2^50 / 2^40 = 1024, so the number grows to four digits instead of moving to a larger unit.
    expect_result(fenko::testing::run("qzcfdisk", o), top(path, "1024.0 T", 1ULL << 50, "unknown"), "", 0);
  }
  ::unlink(path.c_str());
  // The skip comes after the unlink because GTEST_SKIP returns from the test and would leave the
  // file behind.
  if (!large) GTEST_SKIP() << "no sparse file of 2^50 bytes here";
}

TEST(Cfdisk, TerminalGetsTheInactiveMenu) {
  TempDir dir;
  mbr_fixture::make_image(dir.file("img"), kGiB, kOne);
  // The options are set here rather than through cfdisk(), which has no way to ask for a
  // pseudo-terminal.
  RunOptions o;
  o.args = {"img"};
  o.cwd = dir.path();
  o.pty = true;
  auto r = fenko::testing::run("qzcfdisk", o);
  // The menu is expected after the complete summary, not in place of it.
  std::string want = top("img", "1.0 G", kGiB, "dos") + kRowOne + kMenu;
  // The terminal turns each newline into carriage return and newline.
  std::string crlf;
  for (char c : want) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(r.out, crlf);
  EXPECT_EQ(r.status, 0);
}

TEST(Cfdisk, Help) {
  TempDir dir;
  expect_result(cfdisk(dir, {"-h"}),
                "Display or manipulate a disk partition table\n\n"
                "Usage: qzcfdisk [OPTIONS] [DEVICE]\n\n"
                "Arguments:\n"
                "  [DEVICE]  Device\n\n"
                "Options:\n"
                "  -z, --zero           Start with all-zeroed partition table (ignore existing)\n"
                "  -L, --color <COLOR>  Colorize output: auto, always, never [default: auto]\n"
                "  -h, --help           Print help\n",
                "", 0);
}

TEST(Cfdisk, Failures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string err;
  };
  // 511 bytes is one short of a sector. The FIFO fails at the seek with errno 29, yet the message
  // has the same "cannot open" wording as for a missing file.
  std::vector<Case> cases = {
      {"511 bytes", {"small"}, "cfdisk: small: too small to be a valid device\n"},
      {"empty file", {"empty"}, "cfdisk: empty: too small to be a valid device\n"},
      {"missing", {"nosuch"}, "cfdisk: cannot open nosuch: No such file or directory (os error 2)\n"},
      {"FIFO is refused by the seek", {"fifo"}, "cfdisk: cannot open fifo: Illegal seek (os error 29)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    mbr_fixture::make_image(dir.file("small"), 511, kOne);
    mbr_fixture::make_image(dir.file("empty"), 0, "");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Standard output must stay empty: nothing of the summary may be printed before the failure is
    // found.
    expect_result(cfdisk(dir, c.args), "", c.err, 1);
  }
  // An option without its value, two operands and an unknown option. The directory holds no "img",
  // so the arguments have to be refused before any device is opened.
  for (std::vector<std::string> args : {std::vector<std::string>{"-L"}, {"img", "other"}, {"-q", "img"}}) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    auto r = cfdisk(dir, args);
    fenko::testing::expect_usage_error(r);
  }
}

// Without DEVICE the summary is of /dev/sda: a private /dev holds an image there.
TEST(Cfdisk, DefaultDevice) {
  skip_unless_root();
  TempDir dir;
  // The same table as kOne in an image of 1048576 bytes, given as file content because the private
  // tree is described by contents.
  const std::string sda = mbr_fixture::content(kOne, 1048576);
  const std::string want = top("/dev/sda", "1.0 M", 1048576, "dos") + "    /dev/sda1" + sp(14) + "2048" +
                           sp(8) + "206847" + sp(6) + "204800" + sp(2) + "100.0 M Linux\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  // In the second case /dev/sdb exists but holds a few bytes of text. Taken as the operand it
  // would be too small to be a device, so the summary of /dev/sda shows that -L used up the word.
  std::vector<Case> cases = {
      {"no operand", {}},
      {"-L takes the next word as its value", {"-L", "/dev/sdb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = c.args;
    o.trees["/dev"] = {{"sda", sda}, {"sdb", "not a disk"}};
    expect_result(fenko::testing::run("qzcfdisk", o), want, "", 0);
  }

  // Unreadable for an ordinary user.
  const std::string secret = dir.write("secret", sda, 0600);
  RunOptions o;
  // The "->" prefix makes the entry a link. The target is closed to the unprivileged user, and the
  // message must name /dev/sda, not the target.
  o.trees["/dev"] = {{"sda", "->" + secret}};
  o.drop_privileges = true;
  expect_result(fenko::testing::run("qzcfdisk", o), "",
                "cfdisk: cannot open /dev/sda: Permission denied (os error 13)\n", 1);
}

TEST(Cfdisk, ADirectoryCannotBeOpened) {
  skip_unless_root();
  TempDir dir;
  RunOptions o;
  // Opening a directory for reading succeeds on Linux, so the error expected here is that of the
  // seek, EINVAL, again reported as "cannot open".
  o.args = {dir.file("sub")};
  o.trees[dir.path()] = {{"sub/", ""}};  // a fresh tmpfs: its directories refuse seeking to the end
  expect_result(fenko::testing::run("qzcfdisk", o), "",
                "cfdisk: cannot open " + dir.file("sub") + ": Invalid argument (os error 22)\n", 1);
}

}  // namespace
