// The processes listed under /proc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/error.hpp"

namespace fenko::procfs {

// The numeric entries of /proc as process IDs, ascending. The error of
// opening the directory or of reading an entry stops the listing.
Result<std::vector<std::uint32_t>> list_pids();
// "/proc/{pid}/comm" as UTF-8 text, white space trimmed at both ends.
Result<std::string> read_proc_comm(std::uint32_t pid);

// The same over another directory laid out like /proc.
Result<std::vector<std::uint32_t>> list_pids_in(const std::string& proc_dir);
Result<std::string> read_proc_comm_in(const std::string& proc_dir, std::uint32_t pid);

}  // namespace fenko::procfs
