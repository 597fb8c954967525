// End-to-end tests of qzwipefs on image files made here; the run on a loop
// device is in the device test file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "signature_fixture.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::same_bytes;
using fenko::testing::TempDir;
using signature_fixture::expected_after_erase;
using signature_fixture::Magic;
using signature_fixture::make_image;

// The titles start at columns 0, 21, 32 and 53, where row() puts its four fields. The program
// prints this line once for each device that has a match, not once per run, and leaves it out when
// nothing is found.
constexpr std::string_view kHeader = "DEVICE               OFFSET     TYPE                 UUID\n";

// Fills up with spaces but never cuts: text already at or over the width comes back unchanged, so
// a long device name pushes the later columns to the right.
std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// One listing line: device and type in 20 columns, the offset in ten.
std::string row(const std::string& device, const std::string& offset, const std::string& type) {
  return pad(device, 20) + " " + offset + " " + pad(type, 20) + " -\n";
}

// Runs the program inside the temporary directory, so tests can pass bare file names and expect
// the same bare names in messages. drop_privileges is for the test that depends on file modes,
// which root would pass by.
RunResult wipefs(const TempDir& dir, std::vector<std::string> args, bool drop_privileges = false) {
  RunOptions options;
  options.args = std::move(args);
  options.cwd = dir.path();
  options.drop_privileges = drop_privileges;
  return fenko::testing::run("qzwipefs", options);
}

// One signature the program must know. offset places the magic in an image and offset_text is the
// same number as the listing shows it, for example 1080 and 0x00000438. It is spelled out, not
// computed, so the number format is tested too.
struct Row {
  std::string type;
  std::uint64_t offset;
  std::string magic;
  std::string offset_text;  // as listed
};

const std::vector<Row>& all_rows() {
  // Built on the first call and shared afterwards. The iso9660 magic is split into two literals
  // because a hex escape takes every hex digit that follows: "\x01CD001" would read as one
  // oversized escape. vfat has two rows, as its text may stand at either of two offsets.
  static const std::vector<Row> rows = {
      {"ext2/ext3/ext4", 1080, "\x53\xEF", "0x00000438"},
      {"xfs", 0, "XFSB", "0x00000000"},
      {"btrfs", 65600, "_BHRfS_M", "0x00010040"},
      {"vfat", 54, "FAT", "0x00000036"},
      {"vfat", 82, "FAT", "0x00000052"},
      {"ntfs", 3, "NTFS", "0x00000003"},
      {"swap", 4086, "SWAPSPACE2", "0x00000ff6"},
      {"LVM2_member", 536, "LVM2 001", "0x00000218"},
      {"crypto_LUKS", 0, std::string("LUKS\xBA\xBE", 6), "0x00000000"},
      {"iso9660", 32768,
       std::string("\x01"
                   "CD001",
                   6),
       "0x00008000"},
      {"gpt", 512, "EFI PART", "0x00000200"},
      {"squashfs", 0, "hsqs", "0x00000000"},
  };
  return rows;
}

// Checks each row alone at the smallest file size that can hold it, then one byte below that.
TEST(Wipefs, ListsEachSignatureWhenTheHeadJustHoldsIt) {
  TempDir dir;
  for (const Row& r : all_rows()) {
    SCOPED_TRACE(r.type + " at " + std::to_string(r.offset));
    // The end of the magic: for swap 4086 + 10 = 4096, so a 4096-byte file matches and a 4095-byte
    // file does not. For xfs the sizes are 4 and 3.
    const std::uint64_t needed = r.offset + r.magic.size();
    make_image(dir, "fits.img", needed, {{r.offset, r.magic}});
    RunResult res = wipefs(dir, {"fits.img"});
    fenko::testing::expect_result(res, std::string(kHeader) + row("fits.img", r.offset_text, r.type), "", 0);

    // One byte short: the last magic byte is missing and the row is not tested.
    make_image(dir, "short.img", needed - 1, {{r.offset, r.magic.substr(0, r.magic.size() - 1)}});
    res = wipefs(dir, {"short.img"});
    fenko::testing::expect_result(res, "short.img: no signature found\n", "", 0);
  }
}

// Exercises the farthest row around the end of the file and the end of the head that is read. The
// size varies while the magic stays at 65600, except for one case shifted by a byte and one for
// swap.
TEST(Wipefs, HeadBoundary) {
  TempDir dir;
  struct Case {
    std::string name;
    std::uint64_t size;
    std::uint64_t offset;
    std::string magic;
    std::string out;
  };
  const std::string btrfs = std::string(kHeader) + row("b.img", "0x00010040", "btrfs");
  // The btrfs magic has eight bytes, so it ends at 65600 + 8 = 65608. In the shifted case it lies
  // whole inside the file at 65601, which shows that the program compares at a fixed place and
  // does not search.
  const std::vector<Case> cases = {
      // The farthest row ends at byte 65608; the head holds 65609 bytes.
      {"ends at the last byte of a short file", 65608, 65600, "_BHRfS_M", btrfs},
      {"ends one byte before the head's end", 65609, 65600, "_BHRfS_M", btrfs},
      {"inside a large file", 1 << 20, 65600, "_BHRfS_M", btrfs},
      {"file one byte too short", 65607, 65600, "_BHRfS_M", "b.img: no signature found\n"},
      {"magic one byte beyond its place", 65610, 65601, "_BHRfS_M", "b.img: no signature found\n"},
      // A swap header made for 4096-byte pages ends exactly at the end of a
      // 4096-byte file.
      {"swap area of one page", 4096, 4086, "SWAPSPACE2",
       std::string(kHeader) + row("b.img", "0x00000ff6", "swap")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir.file("b.img").c_str());
    // The old file is unlinked first, so no magic from an earlier case can remain in the new one.
    fenko::testing::make_sparse(dir.file("b.img"), c.size);
    // Only what fits: the file keeps its size.
    fenko::testing::write_bytes(dir.file("b.img"), c.offset, c.magic.substr(0, c.size - c.offset));
    // Guards the setup. In the 65607-byte case only 65607 - 65600 = 7 magic bytes may be written;
    // an eighth would lengthen the file and make it match. Each case needs an offset below its
    // size, or the unsigned subtraction would wrap.
    ASSERT_EQ(fenko::testing::read_bytes(dir.file("b.img")).size(), c.size);
    RunResult res = wipefs(dir, {"b.img"});
    fenko::testing::expect_result(res, c.out, "", 0);
  }
}

// Matches come in the order of the signature table, not by offset: in two.img ext at 1080 is
// listed before xfs at 0. many.img leaves out xfs, crypto_LUKS and squashfs, whose magics all
// start at byte 0 and would overwrite one another.
TEST(Wipefs, ListsEveryMatchInTableOrder) {
  TempDir dir;
  make_image(dir, "two.img", 2048, {{0, "XFSB"}, {1080, "\x53\xEF"}});
  // A FAT boot sector with the type text at both places.
  make_image(dir, "fat.img", 512, {{3, "mkfs.fat"}, {54, "FAT16   "}, {82, "FAT32   "}});
  // Everything that can stand together in one image.
  make_image(dir, "many.img", 70000,
             {{1080, "\x53\xEF"},
              {65600, "_BHRfS_M"},
              {54, "FAT"},
              {82, "FAT"},
              {3, "NTFS"},
              {4086, "SWAPSPACE2"},
              {536, "LVM2 001"},
              {32768, std::string("\x01"
                                  "CD001",
                                  6)},
              {512, "EFI PART"}},
             true);
  struct Case {
    std::string device;
    std::string out;
  };
  // The first case spells its spaces out, so the column layout is also checked without row(). In
  // fat.img the longer texts "FAT16   " and "FAT32   " match by their first three bytes, and each
  // place gives its own line.
  const std::vector<Case> cases = {
      {"two.img", std::string(kHeader) + "two.img              0x00000438 ext2/ext3/ext4       -\n" +
                      "two.img              0x00000000 xfs                  -\n"},
      {"fat.img",
       std::string(kHeader) + row("fat.img", "0x00000036", "vfat") + row("fat.img", "0x00000052", "vfat")},
      {"many.img", std::string(kHeader) + row("many.img", "0x00000438", "ext2/ext3/ext4") +
                       row("many.img", "0x00010040", "btrfs") + row("many.img", "0x00000036", "vfat") +
                       row("many.img", "0x00000052", "vfat") + row("many.img", "0x00000003", "ntfs") +
                       row("many.img", "0x00000ff6", "swap") + row("many.img", "0x00000218", "LVM2_member") +
                       row("many.img", "0x00008000", "iso9660") + row("many.img", "0x00000200", "gpt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    RunResult res = wipefs(dir, {c.device});
    fenko::testing::expect_result(res, c.out, "", 0);
  }
}

// A device that fails is reported on standard error and the rest are still handled. The exit
// status stays 0 even then.
TEST(Wipefs, SeveralDevicesAndFailures) {
  TempDir dir;
  make_image(dir, "ext.img", 2048, {{1080, "\x53\xEF"}});
  make_image(dir, "xfs.img", 512, {{0, "XFSB"}});
  // A file with no bytes is a valid device without signatures, not an error.
  dir.write("empty.img", "");
  ::mkdir(dir.file("adir").c_str(), 0755);
  // At 36 characters the name overflows its 20 columns; the expected line keeps it whole, followed
  // by a single space.
  const std::string long_name = "a-device-name-longer-than-twenty.img";
  make_image(dir, long_name, 512, {{0, "hsqs"}});
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  // -q drops the "no signature found" line but not the error for a missing file. Messages begin
  // with "wipefs:", not with the name the program is run by.
  const std::vector<Case> cases = {
      {{"ext.img", "xfs.img"},
       std::string(kHeader) + row("ext.img", "0x00000438", "ext2/ext3/ext4") + std::string(kHeader) +
           row("xfs.img", "0x00000000", "xfs"),
       ""},
      {{"missing.img", "ext.img"},
       std::string(kHeader) + row("ext.img", "0x00000438", "ext2/ext3/ext4"),
       "wipefs: missing.img: No such file or directory (os error 2)\n"},
      {{"adir", "empty.img"},
       "empty.img: no signature found\n",
       "wipefs: adir: Is a directory (os error 21)\n"},
      {{"-q", "empty.img", "missing.img"},
       "",
       "wipefs: missing.img: No such file or directory (os error 2)\n"},
      {{"-a", "-q", "empty.img"}, "", ""},
      {{"-a", "-n", "empty.img"}, "empty.img: no signature found\n", ""},
      {{long_name}, std::string(kHeader) + long_name + " 0x00000000 squashfs             -\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult res = wipefs(dir, c.args);
    fenko::testing::expect_result(res, c.out, c.err, 0);
  }
}

// None of these option sets may change the image. Without -a the program just lists, whatever else
// is given, and with -a and -n it names what it would erase.
TEST(Wipefs, OptionsThatChangeNothingAndDryRuns) {
  TempDir dir;
  const std::vector<Magic> magics = {{0, "XFSB"}, {1080, "\x53\xEF"}};
  const std::string listing =
      std::string(kHeader) + row("d.img", "0x00000438", "ext2/ext3/ext4") + row("d.img", "0x00000000", "xfs");
  // Offsets here have no leading zeros, 0x438 and 0x0, unlike the eight digits in the listing. The
  // lines are expected on standard output in spite of their "wipefs:" prefix, and -q does not
  // silence them.
  const std::string would =
      "wipefs: would erase ext2/ext3/ext4 signature at 0x438 on d.img\n"
      "wipefs: would erase xfs signature at 0x0 on d.img\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"d.img"}, listing},
      {{"-n", "d.img"}, listing},
      {{"--no-act", "d.img"}, listing},
      {{"-f", "-b", "d.img"}, listing},
      {{"--force", "--backup", "-q", "d.img"}, listing},
      {{"-a", "-n", "d.img"}, would},
      {{"-anq", "d.img"}, would},
      {{"d.img", "--all", "--no-act", "--quiet"}, would},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Made anew for each case, so a change by one option set cannot hide in the next one's
    // starting bytes.
    const std::string path = make_image(dir, "d.img", 4096, magics, true);
    const std::string before = fenko::testing::read_bytes(path);
    RunResult res = wipefs(dir, c.args);
    fenko::testing::expect_result(res, c.out, "", 0);
    EXPECT_TRUE(same_bytes(fenko::testing::read_bytes(path), before));
  }
}

// Each case erases once, compares the whole file with the one before, and lists again to see that
// nothing is left.
TEST(Wipefs, EraseZeroesOnlyTheMagicBytes) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::uint64_t size;
    std::vector<Magic> magics;
    std::string out;
  };
  // The messages follow table order, not the order of the magics given: "far rows" writes swap,
  // iso9660 and btrfs but expects btrfs first. With -q the erase is silent but must still happen.
  const std::vector<Case> cases = {
      {"ext",
       {"-a", "e.img"},
       8192,
       {{1080, "\x53\xEF"}},
       "e.img: ext2/ext3/ext4 signature erased at offset 0x438\n"},
      {"ext, quiet", {"-a", "-q", "e.img"}, 8192, {{1080, "\x53\xEF"}}, ""},
      {"ntfs", {"--all", "e.img"}, 1024, {{3, "NTFS"}}, "e.img: ntfs signature erased at offset 0x3\n"},
      {"both vfat places and a gpt header",
       {"-a", "e.img"},
       1024,
       {{54, "FAT"}, {82, "FAT"}, {512, "EFI PART"}},
       "e.img: vfat signature erased at offset 0x36\n"
       "e.img: vfat signature erased at offset 0x52\n"
       "e.img: gpt signature erased at offset 0x200\n"},
      {"far rows",
       {"-a", "e.img"},
       100000,
       {{4086, "SWAPSPACE2"},
        {32768, std::string("\x01"
                            "CD001",
                            6)},
        {65600, "_BHRfS_M"}},
       "e.img: btrfs signature erased at offset 0x10040\n"
       "e.img: swap signature erased at offset 0xff6\n"
       "e.img: iso9660 signature erased at offset 0x8000\n"},
      {"rows at the start",
       {"-a", "e.img"},
       1024,
       {{0, std::string("LUKS\xBA\xBE", 6)}, {536, "LVM2 001"}},
       "e.img: LVM2_member signature erased at offset 0x218\n"
       "e.img: crypto_LUKS signature erased at offset 0x0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Patterned, because in a file of zeros an erase that cleared too many bytes would go
    // unnoticed.
    const std::string path = make_image(dir, "e.img", c.size, c.magics, true);
    const std::string before = fenko::testing::read_bytes(path);
    RunResult res = wipefs(dir, c.args);
    fenko::testing::expect_result(res, c.out, "", 0);
    // Only the magic's own bytes may turn to zero: for ext these are bytes 1080 and 1081 of 8192.
    EXPECT_TRUE(same_bytes(fenko::testing::read_bytes(path), expected_after_erase(before, c.magics)));

    res = wipefs(dir, {"e.img"});
    EXPECT_EQ(res.out, "e.img: no signature found\n");
    EXPECT_EQ(res.status, 0);
  }
}

// Every signature is erased even when standard output has no reader.
TEST(Wipefs, EraseGoesOnWhenStandardOutputIsGone) {
  TempDir dir;
  const std::string image = dir.file("e.img");
  fenko::testing::make_sparse(image, 1024);
  fenko::testing::write_bytes(image, 54, "FAT");
  fenko::testing::write_bytes(image, 82, "FAT");
  fenko::testing::write_bytes(image, 512, "EFI PART");
  // Options are filled in directly because the wipefs() helper has no setting for a closed output.
  fenko::testing::RunOptions o;
  o.args = {"-a", image};
  // Each erased signature has a message that cannot be delivered. With three signatures, a program
  // that stopped at the first failed write would leave later ones in place.
  o.stdout_reader_gone = true;
  auto r = fenko::testing::run("qzwipefs", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The background was zero from the start, so a full erase leaves 1024 zero bytes.
  EXPECT_EQ(fenko::testing::read_bytes(image), std::string(1024, '\0'));
}

// Root is needed to set up a run without privileges. The directory is opened to others so that run
// can reach the images; ro.img is then readable but not writable, and rw.img is both.
TEST(Wipefs, EraseFailureIsReportedPerSignatureAndTheRunGoesOn) {
  skip_unless_root();
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::vector<Magic> magics = {{0, "XFSB"}, {1080, "\x53\xEF"}};
  const std::string ro = make_image(dir, "ro.img", 2048, magics, true);
  ::chmod(ro.c_str(), 0444);
  const std::string rw = make_image(dir, "rw.img", 2048, {{0, "hsqs"}}, true);
  ::chmod(rw.c_str(), 0666);
  const std::string ro_before = fenko::testing::read_bytes(ro);
  const std::string rw_before = fenko::testing::read_bytes(rw);

  // The failing file comes first, so the result for rw.img proves that the run went on.
  RunResult res = wipefs(dir, {"-a", "ro.img", "rw.img"}, /*drop_privileges=*/true);
  EXPECT_EQ(res.out, "rw.img: squashfs signature erased at offset 0x0\n");
  // One message for each signature, in table order: the first refusal does not end the work on
  // that file. These failures leave the status at 0 too.
  EXPECT_EQ(res.err,
            "wipefs: ro.img: cannot erase ext2/ext3/ext4: Permission denied (os error 13)\n"
            "wipefs: ro.img: cannot erase xfs: Permission denied (os error 13)\n");
  EXPECT_EQ(res.status, 0);
  EXPECT_TRUE(same_bytes(fenko::testing::read_bytes(ro), ro_before));
  // Shows that the erase without privileges really wrote, and wrote only the four magic bytes.
  EXPECT_TRUE(same_bytes(fenko::testing::read_bytes(rw), expected_after_erase(rw_before, {{0, "hsqs"}})));
}

TEST(Wipefs, UsageErrors) {
  TempDir dir;
  // No arguments at all, -a without a device, an unknown option, and -a given twice, which is
  // refused because a flag may appear only once.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-a"}, {"-x", "d.img"}, {"-a", "-a", "d.img"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult res = wipefs(dir, args);
    fenko::testing::expect_usage_error(res);
  }
}

TEST(Wipefs, Help) {
  fenko::testing::expect_help("qzwipefs",
                              "Wipe a signature from a device\n"
                              "\n"
                              "Usage: qzwipefs [OPTIONS] <DEVICES>...\n"
                              "\n"
                              "Arguments:\n"
                              "  <DEVICES>...  Device(s)\n"
                              "\n"
                              "Options:\n"
                              "  -a, --all     Erase all signatures\n"
                              "  -n, --no-act  Don't erase, just list\n"
                              "  -f, --force   Force erasure (even if device is mounted)\n"
                              "  -b, --backup  Output in backup-file format\n"
                              "  -q, --quiet   Quiet mode\n"
                              "  -h, --help    Print help\n");
}

}  // namespace
