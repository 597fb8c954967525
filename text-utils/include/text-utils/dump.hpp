// The two line layouts of hexdump: 16 bytes a line, as little-endian 16-bit
// words (the default) or as the canonical table of bytes and characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenko::text_utils {

// One line of 1 to 16 bytes at `offset`, with its "\n", appended to `out`.
void append_dump_line(std::string& out, std::string_view bytes, std::uint64_t offset, bool canonical);
// The same line on its own.
std::string dump_line(std::string_view bytes, std::uint64_t offset, bool canonical);
// The line after the last one, holding the dump size.
std::string dump_end_line(std::uint64_t size, bool canonical);

}  // namespace fenko::text_utils
