// The partition script read on standard input: one partition per line, its
// fields separated by commas ("start=2048, size=4096, type=83, bootable"),
// optionally after a device name and " : " as a dump writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "disk-utils/mbr.hpp"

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

}  // namespace fenko::disk_utils::mbr
