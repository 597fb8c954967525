// The UUID daemon's pid file: the daemon's process ID in decimal and a newline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenko::misc_utils::uuidd {

// The text the daemon writes: "{pid}\n".
std::string pid_file_text(std::int32_t pid);

// The process ID of a pid file's text (already checked to be UTF-8): white
// space trimmed at both ends, then a signed 32-bit decimal number greater
// than 0. Anything else: no value.
std::optional<std::int32_t> parse_pid_file(std::string_view text);

}  // namespace fenko::misc_utils::uuidd
