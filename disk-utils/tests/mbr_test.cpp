/*
 * Pins down how an MBR is read and written, from raw bytes to typed values and back. The helpers
 * place bytes in a Sector or a DeviceHead by hand, so a layout mistake in the tested code can't
 * cancel itself out in the expectation. The label, entry and sector tests work in memory, while
 * the ReadDeviceHead tests use sparse files, a missing file and a FIFO in a temporary directory.
 * Numbers are little-endian, the four 16-byte entries start at byte 446, and the boot signature
 * sits at 510 and 511.
 */
#include "disk-utils/mbr.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::disk_utils::mbr::DeviceHead;
using fenko::disk_utils::mbr::LabelType;
using fenko::disk_utils::mbr::PartInfo;
using fenko::disk_utils::mbr::ScriptEntry;
using fenko::disk_utils::mbr::Sector;

// Each byte becomes two lower-case digits, high nibble first, with one blank between bytes and
// none at the ends. The expected slot texts must follow exactly this form, because they are
// compared as strings.
std::string hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// A raw 16-byte entry put into slot 1..4 of the sector.
void put_entry(Sector& s, int slot, std::uint8_t boot, std::uint8_t type, std::uint32_t start,
               std::uint32_t size) {
  // Slots count from 1, so slot 3 starts at 446 + 32 = 478. Slot 5 would start at 510, on the boot
  // signature, and run past the end of the sector.
  std::uint8_t* p = s.data() + 446 + 16 * (slot - 1);
  p[0] = boot;
  p[4] = type;
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first: start 2048 is 0x800 and is stored as 00 08 00 00. Bytes 1 to 3 and 5 to 7
    // of the entry are not touched and keep what the sector held.
    p[8 + i] = static_cast<std::uint8_t>(start >> (8 * i));
    p[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
}

// Makes a zero-filled head for a device of n bytes. At most 520 bytes are held while length keeps
// the full n, so 600 gives 520 bytes and length 600. A signature that the device is too short to
// hold is silently left out, which keeps the writes inside the vector.
DeviceHead head_of(std::size_t n, bool boot_signature, bool gpt) {
  DeviceHead h;
  h.bytes.assign(std::min<std::size_t>(n, 520), 0);
  h.length = n;
  if (boot_signature && n >= 512) {
    h.bytes[510] = 0x55;
    h.bytes[511] = 0xAA;
  }
  // The eight signature bytes fill 512 to 519, so 520 bytes is the least that holds them.
  if (gpt && n >= 520) {
    std::string sig = "EFI PART";
    std::copy(sig.begin(), sig.end(), h.bytes.begin() + 512);
  }
  return h;
}

// The GPT signature wins over the boot signature and needs none beside it. Without it, 0x55 at 510
// followed by 0xAA at 511 makes the label dos, and with neither signature it is unknown.
TEST(LabelType, DecidedByGptSignatureThenBootSignature) {
  struct Case {
    std::string name;
    DeviceHead head;
    LabelType want;
  };
  DeviceHead swapped = head_of(512, false, false);
  swapped.bytes[510] = 0xAA;
  swapped.bytes[511] = 0x55;
  // A device far longer than its head still gets the GPT test.
  DeviceHead big = head_of(520, false, true);
  // Just the length grows; the head still holds 520 bytes. A test that expected the two to be
  // equal would miss the GPT label here.
  big.length = 10737418240ULL;
  std::vector<Case> cases = {
      {"protective MBR with GPT header", head_of(520, true, true), LabelType::gpt},
      {"GPT header without boot signature", head_of(520, false, true), LabelType::gpt},
      {"large device with GPT header", big, LabelType::gpt},
      {"519 bytes with boot signature", head_of(519, true, false), LabelType::dos},
      {"600 bytes with boot signature", head_of(600, true, false), LabelType::dos},
      {"512 bytes without signature", head_of(512, false, false), LabelType::unknown},
      {"signature bytes swapped", swapped, LabelType::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::disk_utils::mbr::label_type(c.head), c.want);
  }
  EXPECT_EQ(fenko::disk_utils::mbr::label_name(LabelType::gpt), "gpt");
  EXPECT_EQ(fenko::disk_utils::mbr::label_name(LabelType::dos), "dos");
  EXPECT_EQ(fenko::disk_utils::mbr::label_name(LabelType::unknown), "unknown");
}

// An entry counts as used when its size and its type are both non-zero, and its node is the device
// name with the slot number appended directly. Skipped slots don't renumber the rest: with slots 1
// to 3 unused, slot 4 still comes out as img4.
TEST(ReadMbrPartitions, UsedSlotsInSlotOrder) {
  struct Case {
    std::string name;
    std::string device;
    std::vector<std::vector<std::uint32_t>> raw;  // slot, boot, type, start, size
    std::vector<PartInfo> want;
  };
  std::vector<Case> cases = {
      {"slots 1 and 3",
       "/dev/sdb",
       {{1, 0x80, 0x83, 2048, 204800}, {3, 0x00, 0x82, 206848, 4096}},
       {{"/dev/sdb1", 2048, 204800, 0x83, true}, {"/dev/sdb3", 206848, 4096, 0x82, false}}},
      {"node has no separator", "/dev/nvme0n1", {{1, 0, 0x83, 1, 1}}, {{"/dev/nvme0n11", 1, 1, 0x83, false}}},
      {"size 0 and type 0 are skipped",
       "img",
       {{1, 0, 0x83, 2048, 0}, {2, 0, 0x00, 2048, 2048}, {4, 0, 0x0c, 5, 6}},
       {{"img4", 5, 6, 0x0c, false}}},
      {"only 0x80 is bootable",
       "d",
       {{1, 0x81, 0x83, 1, 1}, {2, 0x01, 0x83, 1, 1}, {3, 0x80, 0x83, 1, 1}},
       {{"d1", 1, 1, 0x83, false}, {"d2", 1, 1, 0x83, false}, {"d3", 1, 1, 0x83, true}}},
      {"all ones start and size",
       "d",
       {{2, 0, 0xee, 0xFFFFFFFFu, 0xFFFFFFFFu}},
       {{"d2", 4294967295ULL, 4294967295ULL, 0xee, false}}},
      {"empty table", "d", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sector s{};
    for (const auto& r : c.raw)
      put_entry(s, static_cast<int>(r[0]), static_cast<std::uint8_t>(r[1]), static_cast<std::uint8_t>(r[2]),
                r[3], r[4]);
    auto got = fenko::disk_utils::mbr::read_mbr_partitions(c.device, s);
    // Ends the test on a wrong count, because the loop below uses positions in got to index the
    // expected list.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].node, c.want[i].node);
      EXPECT_EQ(got[i].start, c.want[i].start);
      EXPECT_EQ(got[i].size, c.want[i].size);
      EXPECT_EQ(got[i].type, c.want[i].type);
      EXPECT_EQ(got[i].bootable, c.want[i].bootable);
    }
  }
  // The last sector of the widest entry is computed without overflow.
  Sector s{};
  put_entry(s, 1, 0, 0x83, 0xFFFFFFFFu, 0xFFFFFFFFu);
  auto p = fenko::disk_utils::mbr::read_mbr_partitions("d", s).at(0);
  // 4294967295 + 4294967295 - 1 is 8589934589, while a 32-bit sum would wrap to 4294967293. The
  // fields of PartInfo must therefore be wider than those on disk.
  EXPECT_EQ(p.start + p.size - 1, 8589934589ULL);
}

// Entries fill the slots in order, unused slots stay zero, and the signature is there even without
// entries. A size of 204800 is 0x32000 and appears as 00 20 03 00. The fifth entry is dropped
// before the range check, so 4294967296 there causes no refusal.
TEST(BuildMbrSector, EntriesSignatureAndZeroBootCode) {
  struct Case {
    std::string name;
    std::vector<ScriptEntry> entries;
    std::vector<std::string> slots;  // hex of the four entries
  };
  const std::string empty = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  std::vector<Case> cases = {
      {"no entries", {}, {empty, empty, empty, empty}},
      {"one bootable Linux entry",
       {{2048, 204800, 0x83, true}},
       {"80 00 00 00 83 00 00 00 00 08 00 00 00 20 03 00", empty, empty, empty}},
      {"five entries, the fifth dropped",
       {{1, 2, 0x83, false},
        {3, 4, 0x82, true},
        {5, 6, 0x07, false},
        {7, 8, 0x0c, false},
        {9, 10, 0xee, true}},
       {"00 00 00 00 83 00 00 00 01 00 00 00 02 00 00 00", "80 00 00 00 82 00 00 00 03 00 00 00 04 00 00 00",
        "00 00 00 00 07 00 00 00 05 00 00 00 06 00 00 00",
        "00 00 00 00 0c 00 00 00 07 00 00 00 08 00 00 00"}},
      {"largest 32-bit values",
       {{4294967295ULL, 4294967295ULL, 0xff, false}},
       {"00 00 00 00 ff 00 00 00 ff ff ff ff ff ff ff ff", empty, empty, empty}},
      {"a too large fifth entry is dropped unchecked",
       {{1, 1, 0x83, false},
        {1, 1, 0x83, false},
        {1, 1, 0x83, false},
        {1, 1, 0x83, false},
        {4294967296ULL, 4294967296ULL, 0x83, false}},
       {"00 00 00 00 83 00 00 00 01 00 00 00 01 00 00 00", "00 00 00 00 83 00 00 00 01 00 00 00 01 00 00 00",
        "00 00 00 00 83 00 00 00 01 00 00 00 01 00 00 00",
        "00 00 00 00 83 00 00 00 01 00 00 00 01 00 00 00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sector = fenko::disk_utils::mbr::build_mbr_sector(c.entries);
    ASSERT_TRUE(sector.has_value());
    // The assertion stops at the first stray byte, which avoids up to 446 failures for one
    // mistake.
    for (int i = 0; i < 446; ++i) ASSERT_EQ((*sector)[i], 0) << "byte " << i;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(hex(sector->data() + 446 + 16 * k, 16), c.slots[k]) << "slot " << k + 1;
    EXPECT_EQ((*sector)[510], 0x55);
    EXPECT_EQ((*sector)[511], 0xAA);
  }
}

// The error value is the 1-based number of the first entry whose start or size exceeds 4294967295.
// In the last case entries 2 and 3 are both too large, and 2 is returned.
TEST(BuildMbrSector, RefusesValuesBeyond32Bits) {
  struct Case {
    std::string name;
    std::vector<ScriptEntry> entries;
    int want;
  };
  std::vector<Case> cases = {
      {"start of the first", {{4294967296ULL, 1, 0x83, false}}, 1},
      {"size of the third",
       {{1, 1, 0x83, false}, {1, 1, 0x83, false}, {1, 4294967296ULL, 0x83, false}, {1, 1, 0x83, false}},
       3},
      {"first of two is reported",
       {{1, 1, 0x83, false}, {UINT64_MAX, 1, 0x83, false}, {1, UINT64_MAX, 0x83, false}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sector = fenko::disk_utils::mbr::build_mbr_sector(c.entries);
    ASSERT_FALSE(sector.has_value());
    EXPECT_EQ(sector.error(), c.want);
  }
}

// The head ends at 520 bytes or at the end of the file, whichever comes first, while length gives
// the full size.
TEST(ReadDeviceHead, ReadsAtMostTheHeadAndTheLength) {
  fenko::testing::TempDir dir;
  struct Case {
    std::string name;
    std::uint64_t size;
    std::size_t want_bytes;
  };
  std::vector<Case> cases = {
      {"empty file", 0, 0},
      {"shorter than a sector", 300, 300},
      {"exactly a sector", 512, 512},
      {"10 GiB sparse image", 10737418240ULL, 520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so the file left by the case before is removed first. In the first
    // round there is nothing to remove, and the result is ignored.
    std::string path = dir.file("img");
    ::unlink(path.c_str());
    fenko::testing::make_sparse(path, c.size);
    // Up to 4096 bytes are filled, well beyond the 520 expected, so reading too far would show up
    // as extra bytes in the comparison.
    fenko::testing::write_bytes(path, 0,
                                fenko::testing::pattern_bytes(0, std::min<std::uint64_t>(c.size, 4096), 7));
    auto head = fenko::disk_utils::mbr::read_device_head(path);
    ASSERT_TRUE(head.has_value()) << head.error().text();
    EXPECT_EQ(head->length, c.size);
    EXPECT_EQ(std::string(head->bytes.begin(), head->bytes.end()),
              fenko::testing::pattern_bytes(0, c.want_bytes, 7));
  }
}

TEST(ReadDeviceHead, ReportsTheFirstFailingStep) {
  fenko::testing::TempDir dir;
  // A plain read-only open of a FIFO waits for a writer, and none ever comes here. The case can
  // reach ESPIPE only if the open itself does not block.
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string path;
    int want;
  };
  std::vector<Case> cases = {
      {"missing file", dir.file("none"), ENOENT},
      {"FIFO without writer is refused by the seek", fifo, ESPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto head = fenko::disk_utils::mbr::read_device_head(c.path);
    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.error().code, c.want);
  }
}

// Index 99 is the last byte taken from the head, 100 the first byte of padding and 511 the end of
// the sector.
TEST(FirstSector, PadsAShortHeadWithZeros) {
  DeviceHead h;
  h.bytes.assign(100, 0xAB);
  h.length = 100;
  Sector s = fenko::disk_utils::mbr::first_sector(h);
  EXPECT_EQ(s[99], 0xAB);
  EXPECT_EQ(s[100], 0);
  EXPECT_EQ(s[511], 0);
}

}  // namespace
