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
