// The namespace kinds: names, flags and the orders of entry and listing.
#include "sys-utils/namespaces.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

namespace {

using fenko::sys_utils::ns::Kind;
using fenko::sys_utils::ns::KindChoice;

// Joins the kind names with spaces, so a whole sequence is compared, order included, as one
// readable string.
std::string names(const std::vector<Kind>& kinds) {
  std::string text;
  for (Kind kind : kinds) {
    if (!text.empty()) text += ' ';
    text += fenko::sys_utils::ns::kind_name(kind);
  }
  return text;
}

TEST(NamespaceKinds, NamesAndFlags) {
  struct Case {
    Kind kind;
    std::string name;
    // The CLONE_NEW bit for the kind, written as a number so that the test does not lean on the
    // header's constants; cgroup has 0 here.
    int flag;
  };
  const std::vector<Case> cases = {
      {Kind::mnt, "mnt", 0x00020000}, {Kind::uts, "uts", 0x04000000}, {Kind::ipc, "ipc", 0x08000000},
      {Kind::net, "net", 0x40000000}, {Kind::pid, "pid", 0x20000000}, {Kind::user, "user", 0x10000000},
      {Kind::cgroup, "cgroup", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::sys_utils::ns::kind_name(c.kind), c.name);
    EXPECT_EQ(fenko::sys_utils::ns::kind_flag(c.kind), c.flag);
  }
  // The order for listing is separate from the orders of entry tested below, and it alone includes
  // cgroup.
  EXPECT_EQ(names({fenko::sys_utils::ns::kListingOrder.begin(), fenko::sys_utils::ns::kListingOrder.end()}),
            "ipc mnt net pid user uts cgroup");
}

TEST(NamespaceKinds, EntrySequencesAndUnshareFlags) {
  struct Case {
    std::string name;
    KindChoice chosen;
    bool all;
    std::string sequence;
    int flags;
  };
  // With nothing chosen, the sequence is that of all without user. These two put mnt last among
  // the rest, but an explicit choice puts mnt first. Wherever user appears, it is entered last.
  const std::vector<Case> cases = {
      {"none chosen: no user namespace", {}, false, "ipc uts net pid mnt", 0},
      {"all", {}, true, "ipc uts net pid mnt user", 0},
      {"all with mount: the same", {.mount = true}, true, "ipc uts net pid mnt user", CLONE_NEWNS},
      {"one by one: mount first",
       {.mount = true, .uts = true, .ipc = true, .net = true, .pid = true, .user = true},
       false,
       "mnt uts ipc net pid user",
       CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWUSER},
      {"net and mount", {.mount = true, .net = true}, false, "mnt net", CLONE_NEWNS | CLONE_NEWNET},
      {"user alone", {.user = true}, false, "user", CLONE_NEWUSER},
      {"pid and uts", {.uts = true, .pid = true}, false, "uts pid", CLONE_NEWUTS | CLONE_NEWPID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting all overrides the single choices, so adding mount to it changes nothing in the
    // sequence.
    EXPECT_EQ(names(fenko::sys_utils::ns::entry_sequence(c.chosen, c.all)), c.sequence);
    // The flags depend on the choices alone: the row with all and no choice expects 0, and the one
    // with mount expects just CLONE_NEWNS.
    EXPECT_EQ(fenko::sys_utils::ns::unshare_flags(c.chosen), c.flags);
  }
}

}  // namespace
