/*
 * Starts processes in namespaces of their own and checks the rows that lsns prints for them. The
 * rest of the table depends on the machine, so rows_of() picks out the lines of one PID and row()
 * builds the lines they must equal. Comparing them as sets leaves the row order open. The same
 * output is then scanned once more for repeated namespaces.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using fenko::testing::NamespaceProcess;

const std::string kHeader = "NS           TYPE     NPROCS PID    USER     COMMAND\n";

// The rows whose PID column is `pid`.
std::set<std::string> rows_of(const std::string& out, pid_t pid) {
  std::set<std::string> rows;
  std::istringstream in(out);
  std::string line;
  // getline drops the newline, so it is put back on insertion to match what row() returns.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string ns, type, nprocs, row_pid;
    fields >> ns >> type >> nprocs >> row_pid;
    if (row_pid == std::to_string(pid)) rows.insert(line + "\n");
  }
  return rows;
}

// The process count 1 and the user root are fixed text, so this fits only namespaces that are
// listed with those values.
std::string row(const std::string& ns, const std::string& type, pid_t pid, const std::string& command) {
  return fenko::pad_right(ns, 12) + " " + fenko::pad_right(type, 8) + " 1      " +
         fenko::pad_right(std::to_string(pid), 6) + " root     " + command + "\n";
}

TEST(Lsns, NewNamespacesOfAProcessOnceEach) {
  skip_unless_root();
  // These six flags must stay in step with the six kind names in the loop that fills the expected
  // set.
  const int all = CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWCGROUP;
  NamespaceProcess masked({.namespaces = all, .comm = "ns\x1b[2Jfix\x7f"});
  NamespaceProcess unreadable({.namespaces = CLONE_NEWUTS, .comm = "bad\xff"});
  // Its second child in the same namespaces is never shown: the first one is.
  NamespaceProcess plain({});

  std::set<std::string> expected;
  for (const char* kind : {"ipc", "mnt", "net", "pid", "uts", "cgroup"})
    expected.insert(row(masked.ns_link(kind), kind, masked.pid(), "ns?[2Jfix?"));
  // The options are accepted without filtering or changing the format: "-t net" must still list
  // all six kinds.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-t", "net"}, {"-J"}, {"--type=x", "--json"}}) {
    SCOPED_TRACE(args.size());
    const auto r = fenko::testing::run("qzlsns", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(r.out.starts_with(kHeader)) << r.out;
    EXPECT_EQ(rows_of(r.out, masked.pid()), expected);
    // A command name that is not UTF-8 is shown empty.
    EXPECT_EQ(rows_of(r.out, unreadable.pid()),
              std::set<std::string>{row(unreadable.ns_link("uts"), "uts", unreadable.pid(), "")});
    // A process in the test's own namespaces has no row of its own.
    EXPECT_EQ(rows_of(r.out, plain.pid()), std::set<std::string>{});
    // Each namespace once.
    std::set<std::string> seen;
    std::istringstream in(r.out);
    std::string line, ns;
    while (std::getline(in, line)) {
      // The header passes through here too and adds "NS" to the set once, which does no harm.
      ns = line.substr(0, line.find(' '));
      EXPECT_TRUE(seen.insert(ns).second) << ns;
    }
    EXPECT_TRUE(seen.contains(fenko::testing::own_ns_link("net")));
  }
}

TEST(Lsns, UsageErrors) {
  fenko::testing::expect_usage_errors("qzlsns", {{"-x"}, {"-t"}, {"extra"}, {"-t", "\xff"}});
}

}  // namespace
