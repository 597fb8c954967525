// The kinds of namespace: their file names under /proc/{pid}/ns, the flags
// that create them, and the orders in which nsenter enters them and lsns lists
// them.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace fenko::sys_utils::ns {

enum class Kind { mnt, uts, ipc, net, pid, user, cgroup };

// The file name ("mnt", "uts", ...), also the kind's name wherever it is printed.
std::string_view kind_name(Kind kind);
// The flag that unshare(2) takes for the kind; 0 for cgroup, which no program
// here creates.
int kind_flag(Kind kind);

// Kinds chosen one by one are entered in this order, whatever the order of
// the options.
inline constexpr std::array<Kind, 6> kChosenOrder = {Kind::mnt, Kind::uts, Kind::ipc,
                                                     Kind::net, Kind::pid, Kind::user};
// Every kind nsenter knows, for its option to enter all of them.
inline constexpr std::array<Kind, 6> kAllOrder = {Kind::ipc, Kind::uts, Kind::net,
                                                  Kind::pid, Kind::mnt, Kind::user};
// nsenter with no kind chosen: the user namespace is left alone.
inline constexpr std::array<Kind, 5> kDefaultOrder = {Kind::ipc, Kind::uts, Kind::net, Kind::pid, Kind::mnt};
// lsns's order within one process.
inline constexpr std::array<Kind, 7> kListingOrder = {Kind::ipc,  Kind::mnt, Kind::net,   Kind::pid,
                                                      Kind::user, Kind::uts, Kind::cgroup};

// The kinds chosen on a command line (nsenter and unshare share the six options).
struct KindChoice {
  bool mount = false;
  bool uts = false;
  bool ipc = false;
  bool net = false;
  bool pid = false;
  bool user = false;

  bool has(Kind kind) const;
  bool any() const;
};

// nsenter's sequence: every kind in kAllOrder when `all` is set; else the
// chosen kinds in kChosenOrder; else kDefaultOrder.
std::vector<Kind> entry_sequence(const KindChoice& chosen, bool all);
// unshare's flag word: the flags of the chosen kinds; 0 when none is chosen.
int unshare_flags(const KindChoice& chosen);

}  // namespace fenko::sys_utils::ns
