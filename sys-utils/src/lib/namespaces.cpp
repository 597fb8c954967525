/*
 * Maps namespace kinds to their names and clone flags, and turns a user's choice of kinds into an
 * ordered list or a flag mask. Both results walk kChosenOrder and ask KindChoice::has, so a new
 * kind has to be added to that order as well as to the switches.
 */
#include "sys-utils/namespaces.hpp"

#include <sched.h>

namespace fenko::sys_utils::ns {

// list_namespaces uses these names as file names under a process's ns directory, so they must
// match the kernel's spelling.
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::mnt:
      return "mnt";
    case Kind::uts:
      return "uts";
    case Kind::ipc:
      return "ipc";
    case Kind::net:
      return "net";
    case Kind::pid:
      return "pid";
    case Kind::user:
      return "user";
    case Kind::cgroup:
      return "cgroup";
  }
  return "";
}

int kind_flag(Kind kind) {
  switch (kind) {
    case Kind::mnt:
      return CLONE_NEWNS;
    case Kind::uts:
      return CLONE_NEWUTS;
    case Kind::ipc:
      return CLONE_NEWIPC;
    case Kind::net:
      return CLONE_NEWNET;
    case Kind::pid:
      return CLONE_NEWPID;
    case Kind::user:
      return CLONE_NEWUSER;
    // A flag of 0 adds nothing to a mask.
    case Kind::cgroup:
      return 0;
  }
  return 0;
}

bool KindChoice::has(Kind kind) const {
  switch (kind) {
    case Kind::mnt:
      return mount;
    case Kind::uts:
      return uts;
    case Kind::ipc:
      return ipc;
    case Kind::net:
      return net;
    case Kind::pid:
      return pid;
    case Kind::user:
      return user;
    // KindChoice::any leaves this kind out too, so the two agree.
    case Kind::cgroup:
      return false;
  }
  return false;
}

bool KindChoice::any() const {
  return mount || uts || ipc || net || pid || user;
}

// `all` overrides the choice, and an empty choice falls back to the default order. Otherwise the
// order is that of kChosenOrder, not the order of the options.
std::vector<Kind> entry_sequence(const KindChoice& chosen, bool all) {
  if (all) return {kAllOrder.begin(), kAllOrder.end()};
  if (!chosen.any()) return {kDefaultOrder.begin(), kDefaultOrder.end()};
  std::vector<Kind> kinds;
  for (Kind kind : kChosenOrder)
    if (chosen.has(kind)) kinds.push_back(kind);
  return kinds;
}

// Mount and PID together give CLONE_NEWNS | CLONE_NEWPID; no choice gives 0.
int unshare_flags(const KindChoice& chosen) {
  int flags = 0;
  for (Kind kind : kChosenOrder)
    if (chosen.has(kind)) flags |= kind_flag(kind);
  return flags;
}

}  // namespace fenko::sys_utils::ns
