// sfdisk end to end: display forms on image files, script mode writing image
// files, and the all-disks listing over a private /sys/block and /dev; a real
// block-device path is in the device test file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
using mbr_fixture::RawEntry;
using mbr_fixture::sp;

// Equal to 2097152 sectors of 512 bytes, enough room for the partition at sectors 2048 to 206847.
constexpr std::uint64_t kGiB = 1073741824ULL;

// Running inside the temporary directory lets tests name the image simply "img", which keeps the
// expected text fixed. Without script text, standard input is empty.
RunResult sfdisk(const TempDir& dir, std::vector<std::string> args, std::string stdin_data = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.stdin_data = std::move(stdin_data);
  return fenko::testing::run("qzsfdisk", o);
}

// Column widths are part of the expected output, so each row below has to be padded to match this
// line.
const std::string kHeading = "Device           Boot   Start        End          Sectors      Id Type\n";
// Holds the device name "img" and the label "dos", so it fits only dumps of an MBR image with that
// name; the GPT dump below is written out in full.
const std::string kDumpHead =
    "label: dos\nlabel-id: 0x00000000\ndevice: img\nunit: sectors\nsector-size: 512\n\n";

// The sector count drops a partial sector: 600 bytes are shown as 1 sector, and 4096 bytes as 8.
std::string list_top(const std::string& device, std::uint64_t bytes) {
  return "Disk " + device + ": " + std::to_string(bytes) + " bytes, " + std::to_string(bytes / 512) +
         " sectors\nUnits: sectors of 1 * 512 = 512 bytes\n\n";
}

// Runs the display options on images that differ in their first sector and their length. Every
// case expects status 0, those with an error message included.
TEST(SfdiskDisplay, FormsOfOneImage) {
  // An entry gives the slot, the boot flag, the type, the first sector and the number of sectors.
  // The last sector listed is start + size - 1, here 2048 + 204800 - 1 = 206847.
  const std::string one = mbr_fixture::sector({{1, 0x80, 0x83, 2048, 204800}});
  // Slots 1 and 3 stay empty. The nodes must be img2 and img4, which shows that the number comes
  // from the slot and not from the position in the output.
  const std::string two_four = mbr_fixture::sector({{2, 0x00, 0x0c, 63, 1000}, {4, 0x80, 0x07, 100000, 50}});
  const std::string json_one =
      R"({"partitiontable":{"label":"dos","device":"img","unit":"sectors","sectorsize":512,"bytecount":1073741824,)"
      R"("partitions":[{"node":"img1","start":2048,"size":204800,"type":"83","bootable":true}]}})"
      "\n";
  const std::string row_one = "img1             *      2048         206847       204800       83 Linux\n";
  std::string slot_byte_ones = mbr_fixture::sector({});
  // Bytes 446 to 461 are the first 16-byte entry of an MBR. With all bits set the flag is 0xff,
  // which does not count as bootable because only 0x80 does. Start and size are both 4294967295,
  // so the last sector is 8589934589, a sum that 32 bits would wrap.
  for (int i = 446; i < 462; ++i) slot_byte_ones[static_cast<std::size_t>(i)] = '\xff';

  struct Case {
    std::string name;
    // The bytes at the start of the image, up to its first sector.
    std::string head;
    // Length of the whole image. At least 512 bytes are needed, but no multiple of 512: 515 bytes
    // are read as usual, while 511 are refused.
    std::uint64_t size;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  // When several forms are asked for, JSON wins over dump, and dump and verify each win over list.
  // Verify reports OK even for a sector of zeros that holds no known label, so it says little more
  // than that the sector could be read.
  std::vector<Case> cases = {
      {"json", one, kGiB, {"-J", "img"}, json_one, ""},
      {"dump",
       one,
       kGiB,
       {"-d", "img"},
       kDumpHead + "img1 : start=2048, size=204800, type=83, bootable\n",
       ""},
      {"list",
       one,
       kGiB,
       {"-l", "img"},
       list_top("img", kGiB) + "Disklabel type: dos\n" + kHeading + row_one,
       ""},
      {"verify", one, kGiB, {"-V", "img"}, "sfdisk: img: verified OK\n", ""},
      {"long options", one, kGiB, {"--verify", "img"}, "sfdisk: img: verified OK\n", ""},
      {"json wins over dump", one, kGiB, {"-d", "-J", "img"}, json_one, ""},
      {"dump wins over list",
       one,
       kGiB,
       {"-l", "-d", "img"},
       kDumpHead + "img1 : start=2048, size=204800, type=83, bootable\n",
       ""},
      {"verify wins over list", one, kGiB, {"-l", "-V", "img"}, "sfdisk: img: verified OK\n", ""},
      {"no-act has no effect on display", one, kGiB, {"-n", "-J", "img"}, json_one, ""},
      {"slots 2 and 4, json",
       two_four,
       1048576,
       {"-J", "img"},
       R"({"partitiontable":{"label":"dos","device":"img","unit":"sectors","sectorsize":512,"bytecount":1048576,)"
       R"("partitions":[{"node":"img2","start":63,"size":1000,"type":"0c"},)"
       R"({"node":"img4","start":100000,"size":50,"type":"07","bootable":true}]}})"
       "\n",
       ""},
      {"slots 2 and 4, dump",
       two_four,
       1048576,
       {"-d", "img"},
       kDumpHead + "img2 : start=63, size=1000, type=0c\nimg4 : start=100000, size=50, type=07, bootable\n",
       ""},
      {"slots 2 and 4, list says Linux for every type",
       two_four,
       1048576,
       {"-l", "img"},
       list_top("img", 1048576) + "Disklabel type: dos\n" + kHeading + "img2" + sp(20) + "63" + sp(11) +
           "1062" + sp(9) + "1000" + sp(9) + "0c Linux\n" + "img4" + sp(13) + "*" + sp(6) + "100000" + sp(7) +
           "100049" + sp(7) + "50" + sp(11) + "07 Linux\n",
       ""},
      {"all-ones entry: not bootable, last sector in 64 bits",
       slot_byte_ones,
       4096,
       {"-l", "img"},
       list_top("img", 4096) + "Disklabel type: dos\n" + kHeading + "img1" + sp(20) + "4294967295" + sp(3) +
           "8589934589" + sp(3) + "4294967295" + sp(3) + "ff Linux\n",
       ""},
      {"dos without partitions, list",
       mbr_fixture::sector({}),
       4096,
       {"-l", "img"},
       list_top("img", 4096) + "Disklabel type: dos\n" + kHeading,
       ""},
      {"gpt, json",
       mbr_fixture::gpt_head(),
       kGiB,
       {"-J", "img"},
       R"({"partitiontable":{"label":"gpt","device":"img","unit":"sectors","sectorsize":512,"bytecount":1073741824,"partitions":[]}})"
       "\n",
       ""},
      {"gpt, dump",
       mbr_fixture::gpt_head(),
       kGiB,
       {"-d", "img"},
       "label: gpt\nlabel-id: 0x00000000\ndevice: img\nunit: sectors\nsector-size: 512\n\n",
       ""},
      {"gpt, list",
       mbr_fixture::gpt_head(),
       kGiB,
       {"-l", "img"},
       list_top("img", kGiB) +
           "Disklabel type: gpt\n(GPT partition table - detailed parsing not implemented)\n",
       ""},
      {"unknown, list",
       std::string(512, '\x07'),
       600,
       {"-l", "img"},
       list_top("img", 600) + "Disklabel type: unknown\n",
       ""},
      {"unknown, json",
       std::string(512, '\x07'),
       600,
       {"-J", "img"},
       R"({"partitiontable":{"label":"unknown","device":"img","unit":"sectors","sectorsize":512,"bytecount":600,"partitions":[]}})"
       "\n",
       ""},
      {"515 bytes with boot signature is dos",
       one,
       515,
       {"-d", "img"},
       kDumpHead + "img1 : start=2048, size=204800, type=83, bootable\n",
       ""},
      {"unknown, verified all the same",
       std::string(512, '\0'),
       512,
       {"-V", "img"},
       "sfdisk: img: verified OK\n",
       ""},
      {"511 bytes, list", one, 511, {"-l", "img"}, "", "sfdisk: img: too small to contain partition table\n"},
      {"511 bytes, json", one, 511, {"-J", "img"}, "", "sfdisk: img: too small to contain partition table\n"},
      {"511 bytes, verify",
       one,
       511,
       {"-V", "img"},
       "",
       "sfdisk: img: too small to contain partition table\n"},
      {"missing device",
       one,
       512,
       {"-d", "nosuch"},
       "",
       "sfdisk: cannot open nosuch: No such file or directory (os error 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    mbr_fixture::make_image(dir.file("img"), c.size, c.head);
    // The status is 0 here even for a missing or too small device; only the text on standard error
    // tells them apart from success.
    expect_result(sfdisk(dir, c.args), c.out, c.err, 0);
  }
}

// The name must be escaped in both places where it appears, the device field and the partition's
// node.
TEST(SfdiskDisplay, DeviceTextIsEscapedInJson) {
  TempDir dir;
  // One quote, one backslash and one tab. The raw strings below hold the escaped forms literally,
  // so "\t" there is a backslash and a letter.
  const std::string name = "a\"b\\c\td";
  mbr_fixture::make_image(dir.file(name), 1024, mbr_fixture::sector({{1, 0, 0x83, 1, 2}}));
  expect_result(sfdisk(dir, {"-J", name}),
                R"({"partitiontable":{"label":"dos","device":"a\"b\\c\td","unit":"sectors","sectorsize":512,)"
                R"("bytecount":1024,"partitions":[{"node":"a\"b\\c\td1","start":1,"size":2,"type":"83"}]}})"
                "\n",
                "", 0);
}

// No process has the FIFO open for writing, and a plain open for reading would wait for one, so a
// program that opened it that way would hang here. The size is found by seeking to the end, which
// a FIFO refuses with error 29.
TEST(SfdiskDisplay, ObjectsWithoutASeekableEndAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (std::string mode : {"-l", "-d", "-J", "-V"}) {
    SCOPED_TRACE(mode);
    expect_result(sfdisk(dir, {mode, "fifo"}), "", "sfdisk: cannot open fifo: Illegal seek (os error 29)\n",
                  0);
  }
}

TEST(SfdiskDisplay, ADirectoryCannotBeOpened) {
  // The directory is supplied through a private tree mounted over the temporary one, and that
  // takes root.
  skip_unless_root();
  TempDir dir;
  RunOptions o;
  o.args = {"-d", dir.file("sub")};
  o.trees[dir.path()] = {{"sub/", ""}};  // a fresh tmpfs: its directories refuse seeking to the end
  expect_result(fenko::testing::run("qzsfdisk", o), "",
                "sfdisk: cannot open " + dir.file("sub") + ": Invalid argument (os error 22)\n", 0);
}

TEST(SfdiskUsage, Help) {
  fenko::testing::expect_help("qzsfdisk",
                              "Display or manipulate a disk partition table\n\n"
                              "Usage: qzsfdisk [OPTIONS] [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device\n\n"
                              "Options:\n"
                              "  -l, --list    List partitions\n"
                              "  -d, --dump    Dump partition table in sfdisk-script format\n"
                              "  -V, --verify  Verify partition table\n"
                              "  -J, --json    JSON output\n"
                              "  -n, --no-act  Do not write partition table, just print what would be done\n"
                              "  -h, --help    Print help\n");
}

// A missing operand gives status 1, unlike a named device that cannot be read. Without "-l", the
// options "-d", "-J" and "-V" need a device, and no display option at all means script mode.
TEST(SfdiskUsage, MissingDeviceAndOptionErrors) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  std::vector<Case> cases = {
      {"dump", {"-d"}, "sfdisk: no device specified\n", 1},
      {"json", {"-J"}, "sfdisk: no device specified\n", 1},
      {"verify", {"-V"}, "sfdisk: no device specified\n", 1},
      // Standard input is not read: its invalid bytes would give a read error.
      {"script", {}, "sfdisk: no device specified; use -l to list or -d to dump\n", 1},
      {"script with no-act", {"-n"}, "sfdisk: no device specified; use -l to list or -d to dump\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The byte 0xff is not valid UTF-8, so a program that read its input first would report that
    // instead.
    expect_result(sfdisk(dir, c.args, "\xff\n"), "", c.err, c.status);
  }
  // The first list names its type so that the element type of the whole braced range can be
  // deduced.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-x", "img"}, {"img", "other"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    auto r = sfdisk(dir, args);
    fenko::testing::expect_usage_error(r);
  }
}

// Script mode: what lands in sector 0 of an image file.
struct ScriptCase {
  std::string name;
  std::string script;
  // Slots not named here must be zero in the written sector. An empty list still expects a table
  // to be written, one without partitions.
  std::vector<RawEntry> want;  // the table written; the boot code area zero
  // Needed when a script has more than four entries, as an MBR has four slots: the count reported
  // then exceeds the number stored.
  int count = -1;              // the count reported, when not want.size()
};

// Fields are separated by commas, and a line yields an entry only if it has a size that can be
// read and is not 0. Entries take the slots from 1 upwards in the order of their lines. The count
// and the closing message go to standard error.
TEST(SfdiskScript, LinesToWrittenSector) {
  // Many entries after the fourth: each is counted, none is kept or checked.
  std::string long_script = "size=1\nsize=2\nsize=3\nsize=4\n";
  // Both numbers are too large for the table and would be refused in one of the first four
  // entries. Together with the four lines above, the script has 200004 entries.
  for (int i = 0; i < 200000; ++i) long_script += "start=99999999999999, size=18446744073709551615\n";
  // The type is read as hex without a prefix. If it is empty, above ff or cannot be read, as
  // "0x83", it becomes 83. An unreadable start becomes 0. Keys must match exactly, so "Size=" and
  // "size =" are not recognised, while blanks after "=" are dropped. If a key is repeated, the
  // last value counts.
  std::vector<ScriptCase> cases = {
      {"one bootable line", "start=2048, size=204800, type=83, bootable\n", {{1, 0x80, 0x83, 2048, 204800}}},
      {"size alone", "size=100\n", {{1, 0, 0x83, 0, 100}}},
      {"type with 0x prefix cannot be read", "type=0x83, size=100\n", {{1, 0, 0x83, 0, 100}}},
      {"type 7", "type=7, size=100\n", {{1, 0, 0x07, 0, 100}}},
      {"type above 255", "type=1ff, size=100\n", {{1, 0, 0x83, 0, 100}}},
      {"type upper case with plus", "type=+0C,size=5\n", {{1, 0, 0x0c, 0, 5}}},
      {"empty type", "type=, size=5\n", {{1, 0, 0x83, 0, 5}}},
      {"blank before = is ignored", "size = 100\n", {}},
      {"blank after = is trimmed", "size= 100\n", {{1, 0, 0x83, 0, 100}}},
      {"later piece wins", "size=5, start=1, size=7, start=2\n", {{1, 0, 0x83, 2, 7}}},
      {"unreadable start is 0", "start=-5, size=10\n", {{1, 0, 0x83, 0, 10}}},
      {"plus sign accepted", "start=+3, size=+4\n", {{1, 0, 0x83, 3, 4}}},
      {"keys are case-sensitive", "Size=5\nsize=6, Bootable\n", {{1, 0, 0x83, 0, 6}}},
      {"unicode white space trimmed",
       "\u3000start=5,\u00a0size=9\u2003, bootable\r\n",
       {{1, 0x80, 0x83, 5, 9}}},
      {"no usable lines", "# comment\nlabel: dos\nunit: sectors\nstart=2048\n\nsize=0\nsize=x\n   \n", {}},
      {"comment after colon", "img1 : # start=1, size=2\n", {}},
      {"five lines, four stored",
       "size=1\nsize=2\nsize=3\nsize=4\nsize=5\n",
       {{1, 0, 0x83, 0, 1}, {2, 0, 0x83, 0, 2}, {3, 0, 0x83, 0, 3}, {4, 0, 0x83, 0, 4}},
       5},
      {"fields after the first colon", "x:size=9,type=82\n", {{1, 0, 0x82, 0, 9}}},
      {"dump line of a path with colons",
       "/dev/disk/by-path/pci-0000:00:1f.2-ata-1 : start=2048, size=10, type=8e, bootable\n",
       {{1, 0x80, 0x8e, 2048, 10}}},
      {"no final newline", "size=12", {{1, 0, 0x83, 0, 12}}},
      {"largest 32-bit values",
       "start=4294967295, size=4294967295\n",
       {{1, 0, 0x83, 0xFFFFFFFFu, 0xFFFFFFFFu}}},
      {"an oversized fifth entry is dropped unchecked",
       "size=1\nsize=2\nsize=3\nsize=4\nsize=4294967296\n",
       {{1, 0, 0x83, 0, 1}, {2, 0, 0x83, 0, 2}, {3, 0, 0x83, 0, 3}, {4, 0, 0x83, 0, 4}},
       5},
      {"empty input", "", {}},
      {"a long script, four stored",
       long_script,
       {{1, 0, 0x83, 0, 1}, {2, 0, 0x83, 0, 2}, {3, 0, 0x83, 0, 3}, {4, 0, 0x83, 0, 4}},
       200004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("img");
    // Filling the image with a pattern shows both that the boot code area is cleared and that the
    // bytes after the sector are left alone.
    fenko::testing::make_patterned(img, 4096, 3);
    // The count line reports every entry read, the dropped ones included.
    const std::size_t count = c.count >= 0 ? static_cast<std::size_t>(c.count) : c.want.size();
    expect_result(sfdisk(dir, {"img"}, c.script), "",
                  "sfdisk: read " + std::to_string(count) + " partition(s) from script\n" +
                      "sfdisk: wrote partition table to img\n",
                  0);
    // All 512 bytes are compared, so the boot signature and the unused slots are covered as well
    // as the entries.
    std::string want = mbr_fixture::sector(c.want);
    EXPECT_EQ(fenko::testing::read_bytes(img, 0, 512), want);
    // Nothing after the sector is touched.
    EXPECT_EQ(fenko::testing::read_bytes(img, 512, 4096 - 512),
              fenko::testing::pattern_bytes(512, 4096 - 512, 3));
  }
}

// The script is read and counted before the device is opened. That is why the count line comes
// first even when the open fails, and why "--no-act" succeeds on a device that does not exist.
TEST(SfdiskScript, NoActAndOpenFailures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string script;
    std::string err;
    int status;
  };
  std::vector<Case> cases = {
      {"no-act reads only",
       {"-n", "img"},
       "size=5\nsize=6\n",
       "sfdisk: read 2 partition(s) from script\n",
       0},
      {"no-act on a missing device",
       {"--no-act", "nosuch"},
       "size=5\n",
       "sfdisk: read 1 partition(s) from script\n",
       0},
      {"missing device",
       {"nosuch"},
       "size=5\n",
       "sfdisk: read 1 partition(s) from script\n"
       "sfdisk: cannot open nosuch for writing: No such file or directory (os error 2)\n",
       1},
      {"directory",
       {"."},
       "",
       "sfdisk: read 0 partition(s) from script\n"
       "sfdisk: cannot open . for writing: Is a directory (os error 21)\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("img");
    // The image exists in every case, also where another path is named, so that a write to the
    // wrong file would be noticed.
    fenko::testing::make_patterned(img, 1024, 5);
    expect_result(sfdisk(dir, c.args, c.script), "", c.err, c.status);
    EXPECT_EQ(fenko::testing::read_bytes(img), fenko::testing::pattern_bytes(0, 1024, 5));
    // A failed open for writing must not leave a new file behind under the missing name.
    EXPECT_EQ(::access(dir.file("nosuch").c_str(), F_OK), -1);
  }
}

// A FIFO with a reader opens for writing but cannot be positioned.
TEST(SfdiskScript, WriteErrorIsReported) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets this open return at once although there is no writer yet. The reader has to be
  // there before the program starts, as an open for writing would otherwise wait for one or fail.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  expect_result(sfdisk(dir, {"fifo"}, "size=5\n"), "",
                "sfdisk: read 1 partition(s) from script\nsfdisk: write error: Illegal seek (os error 29)\n",
                1);
  char byte;
  // A result of 0 means end of file: the FIFO is empty and the program, its only writer, has
  // exited. A byte written would have given 1.
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing went into the FIFO
  ::close(reader);
}

// One bad byte in the second line spoils the whole script, although the lines around it are valid.
// No count line is printed, so reading has to finish before anything is reported or opened.
TEST(SfdiskScript, ReadErrorWritesNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  std::vector<Case> cases = {
      {"write", {"img"}},
      {"no-act", {"-n", "img"}},
      {"missing device is not opened", {"nosuch"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("img");
    fenko::testing::make_patterned(img, 1024, 5);
    expect_result(sfdisk(dir, c.args, "size=5\nsize=6\xff\nsize=7\n"), "",
                  "sfdisk: read error: stream did not contain valid UTF-8\n", 1);
    EXPECT_EQ(fenko::testing::read_bytes(img), fenko::testing::pattern_bytes(0, 1024, 5));
  }
}

// The fields of an MBR entry have 32 bits, and 4294967296 is 2^32, the first value that does not
// fit. One such entry among the first four refuses the whole table, so no part of it is written.
TEST(SfdiskScript, ValuesBeyond32BitsAreRefused) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string script;
    std::string err;
  };
  // The count line still comes first. The number in the message is that of the entry, starting at
  // 1. The check is also made with "--no-act" and before a missing device would be noticed.
  std::vector<Case> cases = {
      {"start of the first",
       {"img"},
       "start=4294967296, size=1\n",
       "sfdisk: read 1 partition(s) from script\nsfdisk: partition 1: start or size does not fit in 32 "
       "bits\n"},
      {"size of the third",
       {"img"},
       "size=1\nsize=2\nsize=18446744073709551615\nsize=4\n",
       "sfdisk: read 4 partition(s) from script\nsfdisk: partition 3: start or size does not fit in 32 "
       "bits\n"},
      {"no-act",
       {"-n", "img"},
       "size=1\nstart=4294967296, size=1\n",
       "sfdisk: read 2 partition(s) from script\nsfdisk: partition 2: start or size does not fit in 32 "
       "bits\n"},
      {"device not opened",
       {"nosuch"},
       "size=4294967296\n",
       "sfdisk: read 1 partition(s) from script\nsfdisk: partition 1: start or size does not fit in 32 "
       "bits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string img = dir.file("img");
    fenko::testing::make_patterned(img, 1024, 5);
    // Status 1 even for "--no-act", which makes that option a way to test a script.
    expect_result(sfdisk(dir, c.args, c.script), "", c.err, 1);
    EXPECT_EQ(fenko::testing::read_bytes(img), fenko::testing::pattern_bytes(0, 1024, 5));
  }
}

TEST(SfdiskScript, DumpReadsBackAsTheSameTable) {
  // The slots are filled from 1 without a gap, because a script fills them in the order of its
  // lines; a table using only slots 2 and 4 could not be relied on to come back the same. The
  // third entry carries the largest start and size that fit.
  const std::string table = mbr_fixture::sector(
      {{1, 0x80, 0x83, 2048, 204800}, {2, 0, 0x0c, 206848, 1}, {3, 0x80, 0xee, 0xFFFFFFFFu, 0xFFFFFFFFu}});
  // The name appears in front of the fields on each partition line of the dump, so colons inside
  // it must not be taken for the end of that prefix.
  for (std::string name : {"img", "pci-0000:00:1f.2-ata-1", "x:1"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    mbr_fixture::make_image(dir.file(name), 1048576, table);
    auto dump = sfdisk(dir, {"-d", name});
    ASSERT_EQ(dump.status, 0);
    ASSERT_EQ(dump.err, "");
    // The dump goes back onto the same device path, the table first cleared.
    mbr_fixture::make_image(dir.file(name), 1048576, std::string(512, '\0'));
    expect_result(sfdisk(dir, {name}, dump.out), "",
                  "sfdisk: read 3 partition(s) from script\nsfdisk: wrote partition table to " + name + "\n",
                  0);
    // The bytes are compared first and the text of a second dump after them, so a fault in the
    // dump itself cannot hide a difference in the table.
    EXPECT_EQ(fenko::testing::read_bytes(dir.file(name), 0, 512), table);
    expect_result(sfdisk(dir, {"-d", name}), dump.out, "", 0);
  }
}

// The all-disks listing runs over a private /sys/block and /dev.
TEST(SfdiskListAll, EveryDiskWithANodeInByteOrder) {
  skip_unless_root();
  // One disk for each outcome: an MBR table, a sector of no known kind, a disk one byte too short,
  // and a GPT disk.
  const std::string loop0 = mbr_fixture::content(mbr_fixture::sector({{1, 0, 0x83, 1, 2}}), 1024);
  const std::string loop10 = mbr_fixture::content(std::string(520, '\x01'), 600);
  const std::string loop2 = mbr_fixture::content(mbr_fixture::sector({}), 511);
  const std::string sda = mbr_fixture::content(mbr_fixture::gpt_head(), 2048);
  RunOptions o;
  // The names to list are the directories here. "loop10" must come before "loop2", since the order
  // goes by bytes and '1' is less than '2'.
  o.trees["/sys/block"] = {{"loop0/", ""}, {"loop10/", ""}, {"loop2/", ""}, {"loop3/", ""},
                           {"sda/", ""},   {"sdb/", ""},    {"sr0/", ""}};
  // "loop3" is a directory, "sdb" a link whose target does not exist, and "sr0" has no node at
  // all. The last two must be passed over without output or error.
  o.trees["/dev"] = {{"loop0", loop0}, {"loop10", loop10}, {"loop2", loop2},
                     {"loop3/", ""},   {"sda", sda},       {"sdb", "->/dev/none"}};

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  };
  // "-l" without a device asks for all disks, and the other option only picks the form. A blank
  // line follows each disk tried, also after a failure, so loop2 and loop3 leave two bare newlines
  // between loop10 and sda. The node "/dev/loop01" is the disk "/dev/loop0" with the slot number 1
  // added.
  std::vector<Case> cases = {
      {"list",
       {"-l"},
       list_top("/dev/loop0", 1024) + "Disklabel type: dos\n" + kHeading + "/dev/loop01" + sp(13) + "1" +
           sp(12) + "2" + sp(12) + "2" + sp(12) + "83 Linux\n" + "\n" + list_top("/dev/loop10", 600) +
           "Disklabel type: unknown\n\n" + "\n" + "\n" + list_top("/dev/sda", 2048) +
           "Disklabel type: gpt\n(GPT partition table - detailed parsing not implemented)\n\n"},
      {"json",
       {"-l", "-J"},
       R"({"partitiontable":{"label":"dos","device":"/dev/loop0","unit":"sectors","sectorsize":512,"bytecount":1024,)"
       R"("partitions":[{"node":"/dev/loop01","start":1,"size":2,"type":"83"}]}})"
       "\n\n"
       R"({"partitiontable":{"label":"unknown","device":"/dev/loop10","unit":"sectors","sectorsize":512,"bytecount":600,"partitions":[]}})"
       "\n\n\n\n"
       R"({"partitiontable":{"label":"gpt","device":"/dev/sda","unit":"sectors","sectorsize":512,"bytecount":2048,"partitions":[]}})"
       "\n\n"},
      {"verify",
       {"-l", "-V"},
       "sfdisk: /dev/loop0: verified OK\n\nsfdisk: /dev/loop10: verified OK\n\n\n\nsfdisk: /dev/sda: "
       "verified OK\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trees stay the same for all three runs; only the arguments change.
    o.args = c.args;
    // The errors do not depend on the form chosen, and they neither stop the listing nor change
    // the status.
    expect_result(fenko::testing::run("qzsfdisk", o), c.out,
                  "sfdisk: /dev/loop2: too small to contain partition table\n"
                  "sfdisk: cannot open /dev/loop3: Invalid argument (os error 22)\n",
                  0);
  }
}

TEST(SfdiskListAll, NothingWhenSysBlockCannotBeListed) {
  skip_unless_root();
  RunOptions o;
  o.args = {"-l"};
  // This /sys has no "block" directory. That is not treated as an error: nothing is printed and
  // the status is 0.
  o.trees["/sys"] = {{"class/", ""}};
  expect_result(fenko::testing::run("qzsfdisk", o), "", "", 0);
}

}  // namespace
