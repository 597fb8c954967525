/*
 * Takes process IDs from directory names alone and names from the comm files; the functions
 * without a directory argument only pass "/proc" to the others.
 */
#include "common/procfs.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::procfs {

Result<std::vector<std::uint32_t>> list_pids_in(const std::string& proc_dir) {
  auto names = list_directory(proc_dir);
  if (!names) return std::unexpected(names.error());
  std::vector<std::uint32_t> pids;
  for (const std::string& name : *names) {
    // Names that are not numbers ("self", "meminfo", ...) are no error.
    if (auto pid = parse_u32(utf8_lossy(name))) pids.push_back(*pid);
  }
  // Sorted as numbers, so 2 comes before 10; equal values are not merged.
  std::sort(pids.begin(), pids.end());
  return pids;
}

Result<std::string> read_proc_comm_in(const std::string& proc_dir, std::uint32_t pid) {
  auto text = read_text_file(fmt::format("{}/{}/comm", proc_dir, pid));
  // A process can end after it was listed, which shows up here as an error.
  if (!text) return std::unexpected(text.error());
  return std::string(trim(*text));
}

Result<std::vector<std::uint32_t>> list_pids() {
  return list_pids_in("/proc");
}

Result<std::string> read_proc_comm(std::uint32_t pid) {
  return read_proc_comm_in("/proc", pid);
}

}  // namespace fenko::procfs
