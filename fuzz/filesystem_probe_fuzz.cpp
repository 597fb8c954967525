// The signature probe over any head: the type chosen is the one a model of the
// probe order gives (the sixteen tests in their order, each with the length it
// needs, and the ext variant rule), UUID and LABEL appear only where the
// chosen test yields them, and nothing past the head's bound is examined; the
// result line holds no control character and no bare quote, dollar or
// backquote, and reads back to the values exactly. The escaping reads back for
// any bytes too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/filesystem_probe.hpp"

namespace {

using Bytes = std::span<const std::uint8_t>;

// One test of the probe order: the type it gives, where its signature lies,
// the signatures it accepts, and the head length it needs.
struct Test {
  std::string_view type;
  std::size_t offset;
  std::vector<std::string_view> signatures;
  std::size_t needs;
};

const std::vector<Test>& probe_order() {
  using namespace std::string_view_literals;
  static const std::vector<Test> order = {
      {"crypto_LUKS", 0, {"LUKS\xBA\xBE"sv}, 6},
      {"squashfs", 0, {"hsqs"sv, "sqsh"sv, "shsq"sv, "qshs"sv}, 4},
      {"bfs", 0, {"\xCE\xFA\xAD\x1B"sv}, 4},
      {"cramfs", 0, {"\x45\x3D\xCD\x28"sv}, 4},
      {"xfs", 0, {"XFSB"sv}, 4},
      {"ntfs", 3, {"NTFS    "sv}, 11},
      {"exfat", 3, {"EXFAT   "sv}, 11},
      {"vfat", 82, {"FAT32   "sv}, 90},
      {"vfat", 54, {"FAT12   "sv, "FAT16   "sv}, 62},
      {"swap", 4086, {"SWAPSPACE2"sv, "SWAP-SPACE"sv}, 4096},
      {"ext", 1080, {"\x53\xEF"sv}, 1082},
      {"minix", 1040, {"\x7F\x13"sv, "\x8F\x13"sv, "\x68\x24"sv, "\x78\x24"sv, "\x5A\x4D"sv}, 1042},
      {"iso9660", 32769, {"CD001"sv}, 32774},
      {"jfs", 32768, {"JFS1"sv}, 32772},
      {"btrfs", 65600, {"_BHRfS_M"sv}, 65608},
      {"reiserfs", 65588, {"ReIsErFs"sv, "ReIsEr2Fs"sv}, 65597},
  };
  return order;
}

std::uint32_t le32_at(Bytes head, std::size_t at) {
  return static_cast<std::uint32_t>(head[at]) | static_cast<std::uint32_t>(head[at + 1]) << 8 |
         static_cast<std::uint32_t>(head[at + 2]) << 16 | static_cast<std::uint32_t>(head[at + 3]) << 24;
}

// The test that matches first, or none.
const Test* model_match(Bytes head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  for (const Test& test : probe_order()) {
    if (head.size() < test.needs) continue;
    for (std::string_view signature : test.signatures)
      if (bytes.substr(test.offset, signature.size()) == signature) return &test;
  }
  return nullptr;
}

// "ext2", unless the head reaches the revision level at 1100 and it is not 0:
// then "ext4" for incompatible feature 0x40, "ext3" for compatible feature 0x4.
std::string_view model_ext(Bytes head) {
  if (head.size() < 1124 || le32_at(head, 1100) == 0) return "ext2";
  if (le32_at(head, 1120) & 0x40) return "ext4";
  if (le32_at(head, 1116) & 0x4) return "ext3";
  return "ext2";
}

// Which keys after TYPE the chosen test may give: UUID only from ext with a
// head of 1144 bytes, LABEL from xfs (head of 120), vfat, ext (head of 1160).
bool may_have(const Test& test, Bytes head, std::string_view key) {
  if (key == "UUID") return test.type == "ext" && head.size() >= 1144;
  if (test.type == "xfs") return head.size() >= 120;
  if (test.type == "ext") return head.size() >= 1160;
  return test.type == "vfat";
}

std::string model_uuid(Bytes head) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[head[1128 + i] >> 4];
    text += kDigits[head[1128 + i] & 0xF];
  }
  return text;
}

// No raw control character, and every '"', '\', '$' and '`' escaped.
void check_escaped(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      FUZZ_CHECK(next < 0x80 || next > 0x9F);
    }
    if (byte == '\\') {
      FUZZ_CHECK(i + 1 < text.size());
      const char next = text[++i];
      if (next == 'x') {
        FUZZ_CHECK(i + 2 < text.size());
        i += 2;
      } else {
        FUZZ_CHECK(next == '"' || next == '\\' || next == '$' || next == '`');
      }
    } else {
      FUZZ_CHECK(byte != '"' && byte != '$' && byte != '`');
    }
  }
}

// The escaped text read back.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next != 'x') {
      out += next;
      continue;
    }
    const unsigned code = static_cast<unsigned>(std::stoul(std::string(text.substr(i + 1, 2)), nullptr, 16));
    i += 2;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      out += '\xC2';
      out += static_cast<char>(code);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const auto attributes = fenko::misc_utils::blkid::probe_head(input);

  // Bytes past the bound never change the result.
  if (size > fenko::misc_utils::blkid::kHeadSize) {
    const auto bounded =
        fenko::misc_utils::blkid::probe_head(input.first(fenko::misc_utils::blkid::kHeadSize));
    FUZZ_CHECK(bounded.size() == attributes.size());
    for (std::size_t i = 0; i < bounded.size(); ++i)
      FUZZ_CHECK(bounded[i].key == attributes[i].key && bounded[i].value == attributes[i].value);
  }
  if (size < 4) FUZZ_CHECK(attributes.empty());

  // The type the probe order gives, from the head within the bound.
  const Bytes head = input.first(std::min(size, fenko::misc_utils::blkid::kHeadSize));
  const Test* match = model_match(head);
  FUZZ_CHECK(attributes.empty() == (match == nullptr));
  if (match != nullptr) {
    FUZZ_CHECK(attributes.size() <= 3);
    FUZZ_CHECK(attributes[0].key == "TYPE");
    FUZZ_CHECK(attributes[0].value == (match->type == "ext" ? model_ext(head) : match->type));
    if (may_have(*match, head, "UUID"))
      FUZZ_CHECK(attributes.size() >= 2 && attributes[1].key == "UUID" &&
                 attributes[1].value == model_uuid(head));
    std::string_view last_key = "TYPE";
    for (std::size_t i = 1; i < attributes.size(); ++i) {
      const auto& a = attributes[i];
      FUZZ_CHECK(fenko::is_utf8(a.value));
      FUZZ_CHECK(may_have(*match, head, a.key));
      if (a.key == "UUID") {
        FUZZ_CHECK(last_key == "TYPE" && a.value.size() == 36);
      } else {
        FUZZ_CHECK(a.key == "LABEL" && !a.value.empty());
        const std::u32string chars = fenko::utf8_decode(a.value);
        FUZZ_CHECK(!fenko::is_white_space(chars.back()));
      }
      last_key = a.key;
    }

    // The line reads back: "head: KEY="..." ..." and one newline at the end.
    const std::string line = fenko::misc_utils::blkid::result_line("head", attributes);
    FUZZ_CHECK(line.ends_with('\n') && line.find('\n') == line.size() - 1);
    std::string_view rest = std::string_view(line).substr(0, line.size() - 1);
    FUZZ_CHECK(rest.starts_with("head:"));
    rest.remove_prefix(5);
    for (const auto& a : attributes) {
      const std::string prefix = " " + std::string(a.key) + "=\"";
      FUZZ_CHECK(rest.starts_with(prefix));
      rest.remove_prefix(prefix.size());
      // The value ends at the first quote without a backslash before it.
      std::size_t end = 0;
      while (rest[end] != '"') end += rest[end] == '\\' ? (rest[end + 1] == 'x' ? 4 : 2) : 1;
      const std::string_view escaped = rest.substr(0, end);
      check_escaped(escaped);
      FUZZ_CHECK(unescape(escaped) == a.value);
      rest.remove_prefix(end + 1);
    }
    FUZZ_CHECK(rest.empty());
  }

  // The escaping alone, over the raw bytes.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string escaped = fenko::misc_utils::blkid::escape_value(raw);
  check_escaped(escaped);
  FUZZ_CHECK(unescape(escaped) == raw);
  return 0;
}
