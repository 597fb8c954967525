/*
 * Names the filesystem on a device from magic bytes near its start. read_head takes the first
 * bytes from a descriptor, and probe_head runs its signature tests over them in a fixed order and
 * returns at the first match. The result is a list of attributes: TYPE first, then UUID or LABEL
 * where the format is read that far. result_line turns that list into one line of text, with the
 * values passed through escape_value. No state is kept between calls, and a head too short for a
 * signature skips that test instead of failing.
 */
#include "misc-utils/filesystem_probe.hpp"

#include <array>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::misc_utils::blkid {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The bytes at `offset` equal `expected`; the caller has checked the length.
bool bytes_at(Bytes head, std::size_t offset, std::string_view expected) {
  return std::string_view(reinterpret_cast<const char*>(head.data()) + offset, expected.size()) == expected;
}

std::vector<Attribute> type_only(std::string_view type) {
  return {{"TYPE", std::string(type)}};
}

// TYPE, then LABEL when the field gives text.
std::vector<Attribute> with_label(std::string_view type, Bytes field) {
  auto attributes = type_only(type);
  if (auto label = extract_label(field)) attributes.push_back({"LABEL", std::move(*label)});
  return attributes;
}

// Tells the ext family apart by the superblock, which starts at byte 1024: revision at 1100,
// compatible features at 1116, incompatible features at 1120.
std::string_view ext_variant(Bytes head) {
  // 1124 is the end of the last word read below. Revision 0 has no feature words, so the bits are
  // not looked at there.
  if (head.size() < 1124 || load_le32(head.subspan(1100)) == 0) return "ext2";
  // The extents bit is tested before the journal bit because an ext4 filesystem usually has both;
  // the other way round it would be reported as ext3.
  if (load_le32(head.subspan(1120)) & 0x40) return "ext4";
  if (load_le32(head.subspan(1116)) & 0x4) return "ext3";
  return "ext2";
}

}  // namespace

Result<std::vector<std::uint8_t>> read_head(int fd) {
  std::vector<std::uint8_t> head(kHeadSize);
  const std::size_t got = FENKO_TRY(read_full(fd, head.data(), head.size()));
  // A short device fills less than the buffer. Cutting the zeroed tail lets probe_head's length
  // tests count just the bytes that were read.
  head.resize(got);
  return head;
}

std::vector<Attribute> probe_head(Bytes head) {
  const std::size_t len = head.size();
  // This covers the four-byte magics and the load_le32 reads below, which have no length test of
  // their own. The empty result is the same as for an unknown format.
  if (len < 4) return {};
  if (len >= 6 && bytes_at(head, 0, "LUKS\xBA\xBE")) return type_only("crypto_LUKS");
  for (std::string_view magic : {"hsqs", "sqsh", "shsq", "qshs"})
    if (bytes_at(head, 0, magic)) return type_only("squashfs");
  if (load_le32(head) == 0x1BADFACE) return type_only("bfs");
  if (load_le32(head) == 0x28CD3D45) return type_only("cramfs");
  // The label field ends at 108 + 12 = 120; a shorter head still gives the type.
  if (bytes_at(head, 0, "XFSB"))
    return len >= 120 ? with_label("xfs", head.subspan(108, 12)) : type_only("xfs");
  if (len >= 11 && bytes_at(head, 3, "NTFS    ")) return type_only("ntfs");
  if (len >= 11 && bytes_at(head, 3, "EXFAT   ")) return type_only("exfat");
  // The label's 11 bytes end where the type string starts: 71 + 11 = 82 here, and 43 + 11 = 54 for
  // FAT12 and FAT16.
  if (len >= 90 && bytes_at(head, 82, "FAT32   ")) return with_label("vfat", head.subspan(71, 11));
  if (len >= 62 && (bytes_at(head, 54, "FAT12   ") || bytes_at(head, 54, "FAT16   ")))
    return with_label("vfat", head.subspan(43, 11));
  // The magic is the last ten bytes of a 4096-byte page: 4086 + 10 = 4096.
  if (len >= 4096 && (bytes_at(head, 4086, "SWAPSPACE2") || bytes_at(head, 4086, "SWAP-SPACE")))
    return type_only("swap");
  // These are the bytes of the little-endian magic 0xEF53, at offset 56 of the superblock.
  if (len >= 1082 && head[1080] == 0x53 && head[1081] == 0xEF) {
    auto attributes = type_only(ext_variant(head));
    // The UUID ends at 1128 + 16 = 1144, where the 16-byte label begins, so a head cut between
    // 1144 and 1160 gives the UUID without the label.
    if (len >= 1144) attributes.push_back({"UUID", fmt_uuid(head.subspan<1128, 16>())});
    if (len >= 1160)
      if (auto label = extract_label(head.subspan(1144, 16)))
        attributes.push_back({"LABEL", std::move(*label)});
    return attributes;
  }
  // An ext superblock keeps its free inode count at byte 1040, which could equal one of these
  // values by chance, so this test has to come after the ext one.
  if (len >= 1042) {
    const std::uint16_t magic = load_le16(head.subspan(1040));
    if (magic == 0x137F || magic == 0x138F || magic == 0x2468 || magic == 0x2478 || magic == 0x4D5A)
      return type_only("minix");
  }
  if (len >= 32774 && bytes_at(head, 32769, "CD001")) return type_only("iso9660");
  if (len >= 32772 && bytes_at(head, 32768, "JFS1")) return type_only("jfs");
  if (len >= 65608 && bytes_at(head, 65600, "_BHRfS_M")) return type_only("btrfs");
  if (len >= 65597 && bytes_at(head, 65588, "ReIsErFs")) return type_only("reiserfs");
  if (len >= 65597 && bytes_at(head, 65588, "ReIsEr2Fs")) return type_only("reiserfs");
  return {};
}

// Sixteen bytes give 32 digits and 4 hyphens, 36 characters grouped 8-4-4-4-12.
std::string fmt_uuid(std::span<const std::uint8_t, 16> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// Cuts the field at its first NUL and drops trailing white space, so "BOOT" padded with spaces
// gives "BOOT". Leading spaces stay, and a field with nothing left gives no label.
std::optional<std::string> extract_label(Bytes field) {
  std::string_view raw(reinterpret_cast<const char*>(field.data()), field.size());
  // A label that fills the field has no NUL; find then returns npos and substr keeps the whole
  // field.
  raw = raw.substr(0, raw.find('\0'));
  // Decoding to code points lets the loop below remove a white space character of several bytes as
  // a whole. Invalid UTF-8 is replaced, not refused.
  std::u32string chars = utf8_decode(utf8_lossy(raw));
  while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
  if (chars.empty()) return std::nullopt;
  std::string label;
  for (char32_t c : chars) utf8_append(label, c);
  return label;
}

std::string escape_value(std::string_view value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  auto hex = [&out](unsigned code) {
    out += "\\x";
    out += kDigits[code >> 4];
    out += kDigits[code & 0xF];
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    // Zero at the end of the text is outside 0x80 to 0x9F, so a final 0xC2 is not taken for half
    // of a pair.
    const auto next = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0u;
    if (byte < 0x20 || byte == 0x7F) {
      hex(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      // For this range the second byte equals the code point: U+0085 is stored as C2 85 and
      // written as \x85. The extra step keeps that byte from being handled twice.
      hex(next);
      ++i;
    } else {
      // These four keep a special meaning inside shell double quotes, which result_line puts
      // around the value.
      if (byte == '"' || byte == '\\' || byte == '$' || byte == '`') out += '\\';
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// Builds a line such as: /dev/sda1: LABEL="root" TYPE="ext4", with the attributes in the order
// given. An empty list leaves the path and its colon.
std::string result_line(std::string_view path, const std::vector<Attribute>& attributes) {
  std::string line(path);
  line += ':';
  for (const Attribute& a : attributes) {
    line += ' ';
    line += a.key;
    line += "=\"";
    line += escape_value(a.value);
    line += '"';
  }
  line += '\n';
  return line;
}

}  // namespace fenko::misc_utils::blkid
