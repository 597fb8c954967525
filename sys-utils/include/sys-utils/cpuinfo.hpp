// What lscpu takes from the kernel: the processor entries of /proc/cpuinfo
// and the item counts of cpu0's topology sibling lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenko::sys_utils::cpu {

struct CpuInfo {
  std::uint32_t count = 0;  // "processor" entries
  std::string vendor;       // first non-empty "vendor_id"
  std::string model;        // first non-empty "model name"
  std::string mhz;          // first non-empty "cpu MHz"
};

// One line: split at its first ":", key and value trimmed; keys compared
// exactly. A line without ":" changes nothing.
void add_cpuinfo_line(CpuInfo& info, std::string_view line);
// A text held whole, line by line (valid UTF-8).
CpuInfo parse_cpuinfo(std::string_view text);
// The file on `fd` streamed line by line; a read error or bytes that are not
// UTF-8 give the summary of an empty text.
CpuInfo read_cpuinfo(int fd);

// Threads per core: the pieces of the list split at ",", empty ones
// included, at least 1. Ranges count as one piece.
std::uint64_t thread_siblings(std::string_view list);
// Cores per socket: the non-empty pieces, at least 1.
std::uint32_t core_siblings(std::string_view list);
// CPU count / cores / threads, at least 1; divisors below 1 count as 1.
std::uint32_t socket_count(std::uint32_t cpus, std::uint32_t cores, std::uint64_t threads);

}  // namespace fenko::sys_utils::cpu
