// The partition script read on standard input: one partition per line, its
// fields separated by commas ("start=2048, size=4096, type=83, bootable"),
// optionally after a device name and " : " as a dump writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "disk-utils/mbr.hpp"
#include "fenko/error.hpp"

namespace fenko::disk_utils::mbr {

// A hexadecimal type byte of at most two significant digits after an
// optional "+" ("83", "+7", "0C"); no value when the text is not hexadecimal
// or exceeds 255.
std::optional<std::uint8_t> parse_type(std::string_view text);

// One script line of valid UTF-8; no entry for comments, header lines and
// lines without a usable size. The fields follow the first " : " (a dump
// line, whose device path may itself hold colons), else the first ":". A
// start or size that is not a strict number counts as 0, a type that is not
// one as 0x83.
std::optional<ScriptEntry> parse_script_line(std::string_view line);

// A whole script: the first entries, and how many lines gave an entry.
struct Script {
  std::vector<ScriptEntry> entries;  // at most the `keep` asked for
  std::uint64_t count = 0;
};

// The script on `fd` read to its end line by line (a line as the platform's
// LineReader gives it), each through parse_script_line. Only the first `keep`
// entries are held, the rest counted, so a long script streams. A read error,
// and a line that is not UTF-8, ends the read with "read error: {error}".
// Does not own fd.
Result<Script> read_script(int fd, std::size_t keep = 4);

}  // namespace fenko::disk_utils::mbr
