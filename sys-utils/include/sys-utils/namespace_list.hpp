// lsns's reader: the namespaces of the processes under a /proc directory, each
// shown once, with the first process in which it was met.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys-utils/namespaces.hpp"

namespace fenko::sys_utils::ns {

struct NamespaceRow {
  std::string ns;  // the link text, lossy UTF-8: "ipc:[4026531839]"
  Kind kind = Kind::ipc;
  std::uint32_t pid = 0;
  std::string command;  // the process's command name; empty when it cannot be read
};

// For each process of `proc_dir` in ascending order and each kind in
// kListingOrder, the link {proc_dir}/{pid}/ns/{kind} whose text was not met
// before goes to `each`. Links that cannot be read are skipped; an unreadable
// process list gives no rows. Nothing is reported.
void list_namespaces(const std::string& proc_dir, const std::function<void(const NamespaceRow&)>& each);

// The header line and one row, "\n" included; the command's control
// characters are shown as "?".
std::string namespace_header();
std::string namespace_row_text(const NamespaceRow& row);

}  // namespace fenko::sys_utils::ns
