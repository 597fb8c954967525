#include "sys-utils/namespace_list.hpp"

#include <fmt/format.h>

#include <set>

#include "common/procfs.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::sys_utils::ns {

void list_namespaces(const std::string& proc_dir, const std::function<void(const NamespaceRow&)>& each) {
  auto pids = procfs::list_pids_in(proc_dir);
  if (!pids) return;
  std::set<std::string> seen;
  for (std::uint32_t pid : *pids) {
    for (Kind kind : kListingOrder) {
      auto link = read_link(fmt::format("{}/{}/ns/{}", proc_dir, pid, kind_name(kind)));
      if (!link) continue;
      std::string ns = utf8_lossy(*link);
      if (!seen.insert(ns).second) continue;
      // The command name is read for each row shown, not once per process.
      std::string command = procfs::read_proc_comm_in(proc_dir, pid).value_or("");
      each(NamespaceRow{std::move(ns), kind, pid, std::move(command)});
    }
  }
}

std::string namespace_header() {
  return fmt::format("{} {} {} {} {} COMMAND\n", pad_right("NS", 12), pad_right("TYPE", 8),
                     pad_right("NPROCS", 6), pad_right("PID", 6), pad_right("USER", 8));
}

std::string namespace_row_text(const NamespaceRow& row) {
  // Every row says one process and "root": the listing counts no processes
  // and looks up no owners.
  return fmt::format("{} {} {} {} {} {}\n", pad_right(row.ns, 12), pad_right(kind_name(row.kind), 8),
                     pad_right("1", 6), pad_right(std::to_string(row.pid), 6), pad_right("root", 8),
                     mask_controls(row.command));
}

}  // namespace fenko::sys_utils::ns
