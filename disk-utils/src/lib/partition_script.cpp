/*
 * Reads a partition script into entries. read_script pulls lines from a descriptor,
 * parse_script_line turns each into an entry or nothing, and parse_type handles the hexadecimal
 * type code.
 */
#include "disk-utils/partition_script.hpp"

#include "fenko/text.hpp"

namespace fenko::disk_utils::mbr {

std::optional<std::uint8_t> parse_type(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const auto digit = fenko::hex_digit_value(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
    // Checked after each digit, so long input cannot overflow value: "83" gives 8 * 16 + 3 = 131,
    // while "100" stops at 256.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<ScriptEntry> parse_script_line(std::string_view line) {
  std::string_view text = line;
  // The spaced form is tried first, so that a device name with a colon of its own is skipped
  // whole.
  if (auto sep = line.find(" : "); sep != std::string_view::npos)
    text = line.substr(sep + 3);
  else if (auto colon = line.find(':'); colon != std::string_view::npos)
    text = line.substr(colon + 1);
  text = trim(text);
  if (text.empty() || text.starts_with('#')) return std::nullopt;

  ScriptEntry e;
  while (true) {
    auto comma = text.find(',');
    std::string_view piece = trim(text.substr(0, comma));
    if (piece.starts_with("start="))
      e.start = parse_u64(trim(piece.substr(6))).value_or(0);
    else if (piece.starts_with("size="))
      e.size = parse_u64(trim(piece.substr(5))).value_or(0);
    else if (piece.starts_with("type="))
      e.type = parse_type(trim(piece.substr(5))).value_or(0x83);
    else if (piece == "bootable")
      e.bootable = true;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A size of 0, or one that did not parse, makes the line no entry.
  if (e.size == 0) return std::nullopt;
  return e;
}

Result<Script> read_script(int fd, std::size_t keep) {
  Script script;
  LineReader reader(fd);
  while (auto line = FENKO_TRY(in_context(reader.next(), "read error"))) {
    if (auto e = parse_script_line(*line)) {
      // count goes on past keep, so a caller can tell that entries were left out.
      if (script.entries.size() < keep) script.entries.push_back(*e);
      ++script.count;
    }
  }
  return script;
}

}  // namespace fenko::disk_utils::mbr
