// The signature probe over any head: at most one result, TYPE first, then UUID
// and LABEL, nothing past the head's bound examined; the result line holds no
// control character and no bare quote, dollar or backquote, and reads back to
// the values exactly. The escaping reads back for any bytes too.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/filesystem_probe.hpp"

namespace {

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

  static const std::set<std::string_view> kTypes = {
      "crypto_LUKS", "squashfs", "bfs",  "cramfs", "xfs",     "ntfs", "exfat", "vfat",    "swap",
      "ext2",        "ext3",     "ext4", "minix",  "iso9660", "jfs",  "btrfs", "reiserfs"};
  if (!attributes.empty()) {
    FUZZ_CHECK(attributes.size() <= 3);
    FUZZ_CHECK(attributes[0].key == "TYPE" && kTypes.contains(attributes[0].value));
    std::string_view last_key = "TYPE";
    for (std::size_t i = 1; i < attributes.size(); ++i) {
      const auto& a = attributes[i];
      FUZZ_CHECK(fenko::is_utf8(a.value));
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
