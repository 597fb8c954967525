// The signature probe order, the UUID text form, the label text rule and the
// escaping of result lines, on heads made here.
#include "misc-utils/filesystem_probe.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/files.hpp"

namespace {

using fenko::misc_utils::blkid::Attribute;

using Head = std::vector<std::uint8_t>;

// Bytes to place at an offset counted from the start of the head. They are held as a string with
// its own length, so zero bytes from le32 and le16 are kept.
struct Magic {
  std::size_t offset;
  std::string bytes;
};

// A head of `len` zero bytes with the magics written in (cut at the end).
Head head_of(std::size_t len, const std::vector<Magic>& magics = {}) {
  Head head(len, 0);
  // Magics are written in the order given, so a later one wins where two overlap. Cutting at the
  // end lets a test ask for a head one byte too short without changing the magic.
  for (const Magic& m : magics)
    for (std::size_t i = 0; i < m.bytes.size() && m.offset + i < len; ++i)
      head[m.offset + i] = static_cast<std::uint8_t>(m.bytes[i]);
  return head;
}

// The attributes as one text: TYPE="x" UUID="y" ...
std::string probe(const Head& head) {
  std::string text;
  for (const Attribute& a : fenko::misc_utils::blkid::probe_head(head)) {
    // The blank goes between attributes and not before the first. A head without a match gives an
    // empty text, which is what the negative rows expect.
    if (!text.empty()) text += ' ';
    // The value goes in as probe_head gives it, without the escaping that result_line applies.
    text += std::string(a.key) + "=\"" + a.value + "\"";
  }
  return text;
}

// Low byte first: le32(0x1BADFACE) gives the bytes CE FA AD 1B, the same four that a later bfs
// case spells out.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string le16(std::uint16_t v) {
  // Widening and keeping the first two bytes gives the low half: 0x137F becomes 7F 13.
  return le32(v).substr(0, 2);
}

TEST(FilesystemProbe, EachTestAtTheLengthItNeedsAndOneByteShort) {
  struct Row {
    std::string type;
    Magic magic;
    std::size_t needs;
  };
  // `needs` is mostly offset plus length, such as 4086 + 10 = 4096 for swap. The reiserfs rows
  // share 65597, the end of the nine-byte magic, although the eight-byte one ends at 65596.
  const std::vector<Row> rows = {
      {"crypto_LUKS", {0, "LUKS\xBA\xBE"}, 6},
      {"squashfs", {0, "hsqs"}, 4},
      {"squashfs", {0, "sqsh"}, 4},
      {"squashfs", {0, "shsq"}, 4},
      {"squashfs", {0, "qshs"}, 4},
      {"bfs", {0, le32(0x1BADFACE)}, 4},
      {"cramfs", {0, le32(0x28CD3D45)}, 4},
      {"xfs", {0, "XFSB"}, 4},
      {"ntfs", {3, "NTFS    "}, 11},
      {"exfat", {3, "EXFAT   "}, 11},
      {"vfat", {82, "FAT32   "}, 90},
      {"vfat", {54, "FAT12   "}, 62},
      {"vfat", {54, "FAT16   "}, 62},
      {"swap", {4086, "SWAPSPACE2"}, 4096},
      {"swap", {4086, "SWAP-SPACE"}, 4096},
      {"ext2", {1080, "\x53\xEF"}, 1082},
      {"minix", {1040, le16(0x137F)}, 1042},
      {"minix", {1040, le16(0x138F)}, 1042},
      {"minix", {1040, le16(0x2468)}, 1042},
      {"minix", {1040, le16(0x2478)}, 1042},
      {"minix", {1040, le16(0x4D5A)}, 1042},
      {"iso9660", {32769, "CD001"}, 32774},
      {"jfs", {32768, "JFS1"}, 32772},
      {"btrfs", {65600, "_BHRfS_M"}, 65608},
      {"reiserfs", {65588, "ReIsErFs"}, 65597},
      {"reiserfs", {65588, "ReIsEr2Fs"}, 65597},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type + " at " + std::to_string(r.magic.offset));
    EXPECT_EQ(probe(head_of(r.needs, {r.magic})), "TYPE=\"" + r.type + "\"");
    // One byte less must give no type at all: neither a match on a cut magic nor a read past the
    // end of the head.
    EXPECT_EQ(probe(head_of(r.needs - 1, {r.magic})), "");
    // In a full head, further attributes can follow, such as the UUID for ext2, so just the
    // beginning is compared: 6 characters for TYPE=" plus the type and its closing quote, 11 for
    // ext2.
    EXPECT_EQ(probe(head_of(fenko::misc_utils::blkid::kHeadSize, {r.magic})).substr(0, 6 + r.type.size() + 1),
              "TYPE=\"" + r.type + "\"");
  }
}

TEST(FilesystemProbe, ShortHeadsAndNearMisses) {
  struct Case {
    std::string name;
    Head head;
    std::string attributes;
  };
  // The two "over" rows fix the order of the tests: LUKS and swap win over an ext magic in the
  // same head. In the iso9660 row the literal is split after \x02, because the letters and digits
  // of CD001 would otherwise be read as more hex digits.
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"three bytes of a magic", head_of(3, {{0, "hsqs"}}), ""},
      {"zeros", head_of(fenko::misc_utils::blkid::kHeadSize), ""},
      {"reiser2 in a head one short", head_of(65596, {{65588, "ReIsEr2Fs"}}), ""},
      {"reiser in a head that holds it but not the row's length", head_of(65596, {{65588, "ReIsErFs"}}), ""},
      {"ntfs with three blanks", head_of(11, {{3, "NTFS   x"}}), ""},
      {"FAT32 where FAT16 belongs", head_of(62, {{54, "FAT32   "}}), ""},
      {"minix magic one off", head_of(1042, {{1040, le16(0x137E)}}), ""},
      {"iso9660 type byte not examined",
       head_of(32774, {{32768,
                        "\x02"
                        "CD001"}}),
       "TYPE=\"iso9660\""},
      {"LUKS over ext", head_of(2048, {{0, "LUKS\xBA\xBE"}, {1080, "\x53\xEF"}}), "TYPE=\"crypto_LUKS\""},
      {"swap over ext", head_of(4096, {{1080, "\x53\xEF"}, {4086, "SWAPSPACE2"}}), "TYPE=\"swap\""},
      {"bfs of exactly four bytes", head_of(4, {{0, "\xCE\xFA\xAD\x1B"}}), "TYPE=\"bfs\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe(c.head), c.attributes);
  }
}

// An ext superblock head: magic, revision, compatible and incompatible
// features, UUID 00..0F and a label.
Head ext_head(std::size_t len, std::uint32_t revision, std::uint32_t compat, std::uint32_t incompat,
              const std::string& label = "") {
  std::string uuid;
  // Appending character by character keeps the first byte, which is zero; a string literal would
  // end there.
  for (int i = 0; i < 16; ++i) uuid += static_cast<char>(i);
  // The fields end at 1104, 1120, 1124, 1144 and 1160 bytes for revision, compatible features,
  // incompatible features, UUID and label. The cases choose head lengths around these ends.
  return head_of(len, {{1080, "\x53\xEF"},
                       {1100, le32(revision)},
                       {1116, le32(compat)},
                       {1120, le32(incompat)},
                       {1128, uuid},
                       {1144, label}});
}

TEST(FilesystemProbe, ExtVariantsUuidAndLabel) {
  const std::string uuid = "UUID=\"00010203-0405-0607-0809-0a0b0c0d0e0f\"";
  struct Case {
    std::string name;
    Head head;
    std::string attributes;
  };
  // Features count from revision 1 on: bit 0x40 gives ext4, otherwise 0x4 gives ext3, otherwise it
  // is ext2. They need a head of 1124 bytes, so at 1123 the type falls back to ext2. The UUID
  // needs 1144 and the label 1160. An all-zero UUID is written, while an empty label is left out.
  const std::vector<Case> cases = {
      {"revision 0 with every feature", ext_head(2048, 0, 0x4, 0x40), "TYPE=\"ext2\" " + uuid},
      {"extents", ext_head(2048, 1, 0, 0x40), "TYPE=\"ext4\" " + uuid},
      {"extents and journal", ext_head(2048, 1, 0x4, 0x40), "TYPE=\"ext4\" " + uuid},
      {"journal alone", ext_head(2048, 1, 0x4, 0), "TYPE=\"ext3\" " + uuid},
      {"no feature", ext_head(2048, 1, 0, 0), "TYPE=\"ext2\" " + uuid},
      {"other feature bits", ext_head(2048, 2, ~0x4u, ~0x40u), "TYPE=\"ext2\" " + uuid},
      {"revision just out of the head", ext_head(1123, 1, 0x4, 0x40), "TYPE=\"ext2\""},
      {"features in a head of 1124", ext_head(1124, 1, 0x4, 0x40), "TYPE=\"ext4\""},
      {"head of 1143: no UUID", ext_head(1143, 1, 0, 0, "root"), "TYPE=\"ext2\""},
      {"head of 1150: UUID, no label", ext_head(1150, 1, 0, 0, "root"), "TYPE=\"ext2\" " + uuid},
      {"head of 1159: no label yet", ext_head(1159, 1, 0, 0, "root"), "TYPE=\"ext2\" " + uuid},
      {"head of 1160: label", ext_head(1160, 1, 0, 0, "root"), "TYPE=\"ext2\" " + uuid + " LABEL=\"root\""},
      {"sixteen-byte label", ext_head(1160, 1, 0, 0, "abcdefghijklmnop"),
       "TYPE=\"ext2\" " + uuid + " LABEL=\"abcdefghijklmnop\""},
      {"zero UUID still written", head_of(1160, {{1080, "\x53\xEF"}}),
       "TYPE=\"ext2\" UUID=\"00000000-0000-0000-0000-000000000000\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe(c.head), c.attributes);
  }
}

TEST(FilesystemProbe, XfsAndFatLabels) {
  // Four letters and eight zero bytes fill the twelve-byte label field from 108 to 120. The zeros
  // are added by count, because a literal would stop at the first one.
  const std::string name = std::string("name") + std::string(8, '\0');
  struct Case {
    std::string name;
    Head head;
    std::string attributes;
  };
  // An XFS head of 119 cuts the field by one byte and the label is dropped, not shortened. The FAT
  // fields are eleven bytes, 71 to 82 or 43 to 54, ending where the type text begins; blanks at
  // their end go, a leading one stays.
  const std::vector<Case> cases = {
      {"xfs head of 119", head_of(119, {{0, "XFSB"}, {108, name}}), "TYPE=\"xfs\""},
      {"xfs head of 120", head_of(120, {{0, "XFSB"}, {108, name}}), "TYPE=\"xfs\" LABEL=\"name\""},
      {"xfs label of twelve letters", head_of(120, {{0, "XFSB"}, {108, "twelveletter"}}),
       "TYPE=\"xfs\" LABEL=\"twelveletter\""},
      {"FAT32 seven letters and four blanks", head_of(90, {{82, "FAT32   "}, {71, "SEVENAB    "}}),
       "TYPE=\"vfat\" LABEL=\"SEVENAB\""},
      {"FAT32 eleven blanks", head_of(90, {{82, "FAT32   "}, {71, std::string(11, ' ')}}), "TYPE=\"vfat\""},
      {"FAT32 NUL bytes", head_of(90, {{82, "FAT32   "}}), "TYPE=\"vfat\""},
      {"FAT16 leading blank kept", head_of(62, {{54, "FAT16   "}, {43, " DATA      "}}),
       "TYPE=\"vfat\" LABEL=\" DATA\""},
      {"FAT12 blanks", head_of(62, {{54, "FAT12   "}, {43, std::string(11, ' ')}}), "TYPE=\"vfat\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe(c.head), c.attributes);
  }
}

TEST(FilesystemProbe, UuidTextForm) {
  std::array<std::uint8_t, 16> bytes{};
  // Bytes 0 to 15 give each group its own digits, so a swapped byte order would show, and they
  // need a leading zero in each pair.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(fenko::misc_utils::blkid::fmt_uuid(bytes), "00010203-0405-0607-0809-0a0b0c0d0e0f");
  bytes.fill(0xAB);
  // F0 in the last byte shows that the high half is written first and that letters come out in
  // lower case.
  bytes[15] = 0xF0;
  EXPECT_EQ(fenko::misc_utils::blkid::fmt_uuid(bytes), "abababab-abab-abab-abab-abababababf0");
}

TEST(FilesystemProbe, LabelTextRule) {
  struct Case {
    std::string field;
    std::optional<std::string> label;
  };
  // A field with nothing left after trimming gives no label rather than an empty one. White space
  // at the end goes, including the no-break space (C2 A0) and the ideographic space (E3 80 80). A
  // byte that is not UTF-8 becomes the replacement character EF BF BD, so FF FE gives two of them.
  const std::vector<Case> cases = {
      {std::string(11, '\0'), std::nullopt},
      {std::string(11, ' '), std::nullopt},
      {"abc\0def", "abc"},
      {"no zero at all", "no zero at all"},
      {"  lead", "  lead"},
      {"trail \t\n\r\v\f", "trail"},
      {"nbsp\xC2\xA0\xE3\x80\x80", "nbsp"},
      {"\xFF\xFEx", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"cut\xC3", "cut\xEF\xBF\xBD"},
      {"a\"b$`\\", "a\"b$`\\"},
      {"\x1B[31m", "\x1B[31m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The span refers to the bytes of c.field without copying them and carries their count, so
    // zero bytes inside the field are seen.
    std::span<const std::uint8_t> field(reinterpret_cast<const std::uint8_t*>(c.field.data()),
                                        c.field.size());
    EXPECT_EQ(fenko::misc_utils::blkid::extract_label(field), c.label);
  }
}

TEST(FilesystemProbe, EscapingForShells) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  // The quote, backslash, dollar and backquote keep a meaning inside double quotes in a shell, so
  // they get a backslash. Control characters become \x and two hex digits, by character and not by
  // byte: C2 9B is U+009B and gives \x9b. Doubling the backslash keeps a typed \x0a apart from an
  // escaped newline.
  const std::vector<Case> cases = {
      {"plain label", "plain label"},
      {"a\"b", "a\\\"b"},
      {"back\\slash", "back\\\\slash"},
      {"$(reboot)", "\\$(reboot)"},
      {"`id`", "\\`id\\`"},
      {"two\nlines", "two\\x0alines"},
      {"\x1B[2J", "\\x1b[2J"},
      {"\x7F", "\\x7f"},
      {std::string("\0x", 2), "\\x00x"},
      {"csi\xC2\x9B", "csi\\x9b"},
      {"\xC2\x80\xC2\x9F", "\\x80\\x9f"},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fenko::misc_utils::blkid::escape_value(c.value), c.escaped);
  }
}

TEST(FilesystemProbe, ResultLine) {
  // The name, a colon, the attributes with a blank before each, and one newline. A newline inside
  // a value is escaped, so one result stays on one line.
  EXPECT_EQ(fenko::misc_utils::blkid::result_line("/dev/sda2", {{"TYPE", "swap"}}),
            "/dev/sda2: TYPE=\"swap\"\n");
  EXPECT_EQ(fenko::misc_utils::blkid::result_line("img", {{"TYPE", "vfat"}, {"LABEL", "a\"b\n"}}),
            "img: TYPE=\"vfat\" LABEL=\"a\\\"b\\x0a\"\n");
  // A label whose bytes are not UTF-8, through the whole rule.
  Head head = head_of(90, {{82, "FAT32   "}, {71, "\xFF$x"}});
  // The label is first made valid text, FF becoming the replacement character, and then its dollar
  // sign is escaped. The zero bytes that follow the x in the field end the label.
  EXPECT_EQ(fenko::misc_utils::blkid::result_line("img", fenko::misc_utils::blkid::probe_head(head)),
            "img: TYPE=\"vfat\" LABEL=\"\xEF\xBF\xBD\\$x\"\n");
}

TEST(FilesystemProbe, HeadIsBounded) {
  // The sizes lie around the limit: an empty file, a few bytes, one below, exactly at and one
  // above kHeadSize, and far beyond it. A file shorter than the limit is no error and gives a
  // shorter head.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{3}, fenko::misc_utils::blkid::kHeadSize - 1,
        fenko::misc_utils::blkid::kHeadSize, fenko::misc_utils::blkid::kHeadSize + 1, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    fenko::UniqueFd fd(::memfd_create("head", MFD_CLOEXEC));
    ASSERT_TRUE(fd);
    // Growing the file fills it with zeros and leaves the offset at 0, so read_head starts at the
    // beginning without a seek.
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
    auto head = fenko::misc_utils::blkid::read_head(fd.get());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), std::min(size, fenko::misc_utils::blkid::kHeadSize));
    // The rest stays unread.
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), static_cast<off_t>(head->size()));
  }
  auto bad = fenko::misc_utils::blkid::read_head(-1);
  ASSERT_FALSE(bad);
  // The text joins the system's message and the errno value, 9 for EBADF on Linux.
  EXPECT_EQ(bad.error().text(), "Bad file descriptor (os error 9)");
}

}  // namespace
