// Targets and commands for the tests of programs that change other processes
// or start commands: a sleeping child that is the only process such a test
// changes, the fields of its /proc/{pid}/stat, and a PATH of fixture commands.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing {

// A forked child that sleeps in a process group of its own; the whole group
// is killed and the child reaped when the object goes (or at end()).
class SleepingChild {
 public:
  SleepingChild();
  ~SleepingChild();
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  pid_t pid() const { return pid_; }
  std::string id() const { return std::to_string(pid_); }
  void end();

 private:
  pid_t pid_ = -1;
};

// A process the test starts in new namespaces of its own, for the programs
// that enter or list namespaces and descriptors: it sleeps with standard
// input, output and error on /dev/null and only the descriptors asked for
// besides them. It is killed by its own pid and reaped when the object goes
// (or at end()); it also dies with the test process.
struct NamespaceProcessOptions {
  // CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWNET, CLONE_NEWNS, CLONE_NEWPID,
  // CLONE_NEWCGROUP; the process is made in them (clone), so with
  // CLONE_NEWPID it is process 1 of its PID namespace.
  int namespaces = 0;
  std::string hostname;  // set in its new UTS namespace (needs CLONE_NEWUTS)
  std::string comm;      // its command name, at most 15 bytes; empty: the test's
  // A proc filesystem of its own PID namespace over /proc in its own mount
  // namespace (needs CLONE_NEWNS and CLONE_NEWPID).
  bool own_proc = false;
  // Descriptors of the test (3 and up) that it keeps at the same numbers;
  // every other one from 3 up is closed.
  std::vector<int> descriptors;
};

class NamespaceProcess {
 public:
  // Returns once the process is set up; throws std::runtime_error with its
  // message when a step failed, std::invalid_argument for options that would
  // change the test's own namespaces.
  explicit NamespaceProcess(const NamespaceProcessOptions& options);
  ~NamespaceProcess();
  NamespaceProcess(const NamespaceProcess&) = delete;
  NamespaceProcess& operator=(const NamespaceProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string id() const { return std::to_string(pid_); }
  // The text of its namespace link of a kind ("uts" -> "uts:[4026532281]"),
  // made from the kind and the inode number of /proc/{pid}/ns/{kind}.
  std::string ns_link(std::string_view kind) const;
  void end();

 private:
  pid_t pid_ = -1;
};

// The same text for the test process's own namespace of a kind.
std::string own_ns_link(std::string_view kind);

// Field `n` of /proc/{pid}/stat, numbered from 1 as the kernel documents them
// (3 and above: after the command name); empty when it cannot be read.
std::string proc_stat_field(pid_t pid, int n);

// A process ID that no process has: above the largest the kernel hands out.
inline constexpr std::string_view kNoSuchPid = "2147483647";

// A PATH of one fixture directory: "sh0" is the shell under another name (so
// `sh0 -c 'echo "$0"'` shows the argument 0 it was given) and "plain" a file
// without execute bits; nothing else.
class CommandPath {
 public:
  CommandPath();
  const std::string& bin() const { return bin_; }
  const TempDir& dir() const { return dir_; }
  // The run environment with PATH at the fixture directory alone.
  std::vector<std::string> env() const;
  // Run options with these arguments and that environment.
  RunOptions options(std::vector<std::string> args = {}) const;

 private:
  TempDir dir_;
  std::string bin_;
};

// Shell text (builtins only, no single quotes) that prints "SIGPIPE default"
// or "SIGPIPE ignored" for the shell running it, and ends with status 0.
std::string shell_sigpipe_state();

}  // namespace fenko::testing
