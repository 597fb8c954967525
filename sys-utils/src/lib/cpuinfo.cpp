/*
 * Collects the processor count, vendor, model and clock from cpuinfo text, and derives thread,
 * core and socket numbers from sibling lists. Whole text and an open descriptor go through the
 * same line handler, add_cpuinfo_line, which builds up one CpuInfo.
 */
#include "sys-utils/cpuinfo.hpp"

#include <algorithm>

#include "fenko/text.hpp"

namespace fenko::sys_utils::cpu {

namespace {
// An empty value leaves the field open, so a later line can still fill it.
void keep_first(std::string& field, std::string_view value) {
  if (field.empty()) field = value;
}
}  // namespace

void add_cpuinfo_line(CpuInfo& info, std::string_view line) {
  // Splits at the first colon, so the value may contain colons itself.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view key = fenko::trim(line.substr(0, colon));
  const std::string_view value = fenko::trim(line.substr(colon + 1));
  if (key == "processor")
    ++info.count;
  else if (key == "vendor_id")
    keep_first(info.vendor, value);
  else if (key == "model name")
    keep_first(info.model, value);
  else if (key == "cpu MHz")
    keep_first(info.mhz, value);
}

CpuInfo parse_cpuinfo(std::string_view text) {
  CpuInfo info;
  for (std::string_view line : fenko::lines_of(text)) add_cpuinfo_line(info, line);
  return info;
}

CpuInfo read_cpuinfo(int fd) {
  CpuInfo info;
  fenko::LineReader reader(fd);
  for (;;) {
    auto line = reader.next();
    // A read error discards what was gathered so far, while the end of input below returns it.
    if (!line) return CpuInfo{};
    if (!*line) return info;
    add_cpuinfo_line(info, **line);
  }
}

// Counts commas plus one: "0,4" gives 2.
std::uint64_t thread_siblings(std::string_view list) {
  return static_cast<std::uint64_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// Empty pieces don't count, so "0,,2" gives 2; the result is at least 1.
std::uint32_t core_siblings(std::string_view list) {
  std::uint32_t pieces = 0;
  while (true) {
    const std::size_t comma = list.find(',');
    if (!list.substr(0, comma).empty()) ++pieces;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::max<std::uint32_t>(pieces, 1);
}

// Zero divisors are raised to 1. 16 CPUs with 4 cores and 2 threads give 16 / 4 / 2 = 2 sockets.
std::uint32_t socket_count(std::uint32_t cpus, std::uint32_t cores, std::uint64_t threads) {
  const std::uint64_t sockets =
      cpus / std::max<std::uint32_t>(cores, 1) / std::max<std::uint64_t>(threads, 1);
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(sockets), 1);
}

}  // namespace fenko::sys_utils::cpu
