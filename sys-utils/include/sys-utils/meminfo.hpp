// What lsmem takes from the kernel: the memory block size and the MemTotal
// line of /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenko::sys_utils::memory {

// The memory block size file's text (already trimmed): unsigned 64-bit
// hexadecimal, digits 0-9, a-f and A-F only, no prefix. No value otherwise.
std::optional<std::uint64_t> parse_block_size(std::string_view text);

// For a line whose first nine bytes are "MemTotal:": its second word as an
// unsigned 64-bit decimal number (KiB), or 0 when there is none or it does not
// parse. No value for any other line.
std::optional<std::uint64_t> mem_total_line(std::string_view line);
// The value of the last MemTotal line of a text held whole (valid UTF-8); 0
// without one.
std::uint64_t parse_mem_total(std::string_view text);
// The same, streamed from `fd`; a read error or bytes that are not UTF-8 give 0.
std::uint64_t read_mem_total(int fd);

}  // namespace fenko::sys_utils::memory
