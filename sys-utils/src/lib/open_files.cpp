#include "sys-utils/open_files.hpp"

#include <fmt/format.h>

#include <vector>

#include "common/procfs.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::sys_utils::fds {

std::string_view fd_type(std::optional<std::string_view> link) {
  if (!link) return "unknown";
  if (link->starts_with("socket:")) return "sock";
  if (link->starts_with("pipe:")) return "pipe";
  // Every path, whatever it names: files, directories, devices, deleted files.
  if (link->starts_with("/")) return "REG";
  return "unknown";
}

void list_open_files(const std::string& proc_dir, std::optional<std::uint32_t> pid,
                     const std::function<void(const FdRow&)>& each) {
  std::vector<std::uint32_t> pids;
  if (pid) {
    pids.push_back(*pid);  // not checked: a process that is not there lists nothing
  } else if (auto all = procfs::list_pids_in(proc_dir)) {
    pids = std::move(*all);
  }
  for (std::uint32_t p : pids) {
    const std::string command = procfs::read_proc_comm_in(proc_dir, p).value_or("");
    const std::string dir = fmt::format("{}/{}/fd", proc_dir, p);
    // The links are read while the directory is open, so the listing's own
    // descriptor on it shows up too.
    (void)each_directory_entry(dir, [&](std::string_view entry) {
      FdRow row{command, p, utf8_lossy(entry), "unknown", {}};
      if (auto link = read_link(fmt::format("{}/{}", dir, entry))) {
        row.name = utf8_lossy(*link);
        row.type = fd_type(row.name);
      }
      each(row);
    });
  }
}

std::string fd_header() {
  return fmt::format("{} {} {} {} NAME\n", pad_right("COMMAND", 8), pad_right("PID", 6), pad_right("FD", 4),
                     pad_right("TYPE", 10));
}

std::string fd_row_text(const FdRow& row) {
  return fmt::format("{} {} {} {} {}\n", pad_right(mask_controls(row.command), 8),
                     pad_right(std::to_string(row.pid), 6), pad_right(row.fd, 4), pad_right(row.type, 10),
                     mask_controls(row.name));
}

}  // namespace fenko::sys_utils::fds
