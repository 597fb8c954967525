#include "procfs.hpp"

#include <dirent.h>
#include <errno.h>
#include <fmt/format.h>

#include <algorithm>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::procfs {

Result<std::vector<std::uint32_t>> list_pids_in(const std::string& proc_dir) {
  DIR* dir = ::opendir(proc_dir.c_str());  // opened close-on-exec by the C library
  if (dir == nullptr) return fail_os();
  std::vector<std::uint32_t> pids;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int code = errno;
      ::closedir(dir);
      if (code != 0) return fail_os(code);
      break;
    }
    // Names that are not numbers ("self", "meminfo", ...) are no error.
    if (auto pid = parse_u32(utf8_lossy(entry->d_name))) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

Result<std::string> read_proc_comm_in(const std::string& proc_dir, std::uint32_t pid) {
  auto text = read_text_file(fmt::format("{}/{}/comm", proc_dir, pid));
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
