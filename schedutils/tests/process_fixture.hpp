// What the tests of the process tools share: a sleeping child that is the only
// target the tests change, its /proc/{pid}/stat fields, and a PATH of fixture
// programs for the commands the tools start.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"

namespace process_fixture {

// A forked child that sleeps in a process group of its own; killed (the whole
// group) and reaped when it goes.
class SleepingChild {
 public:
  SleepingChild() {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::setpgid(0, 0);
      for (;;) ::pause();
    }
    ::setpgid(pid_, pid_);
  }
  ~SleepingChild() { end(); }
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  pid_t pid() const { return pid_; }
  std::string id() const { return std::to_string(pid_); }
  // Killed and reaped now.
  void end() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Field `n` (numbered from 1 as the kernel documents them) of /proc/{pid}/stat.
inline std::string stat_field(pid_t pid, int n) {
  const std::string stat = fenko::testing::read_bytes("/proc/" + std::to_string(pid) + "/stat");
  if (n <= 2) throw std::runtime_error("only the fields after the command name");
  std::size_t at = stat.rfind(')') + 2;
  for (int field = 3; field < n; ++field) at = stat.find(' ', at) + 1;
  return stat.substr(at, stat.find_first_of(" \n", at) - at);
}

// A process ID that no process has (above the largest the kernel hands out).
inline constexpr std::string_view kNoSuchPid = "2147483647";

// A PATH of one fixture directory: "sh0" is the shell under another name (so
// `sh0 -c 'echo "$0"'` shows the argument 0 it was given), "plain" a file
// without execute bits; nothing else.
class CommandPath {
 public:
  CommandPath() {
    bin_ = dir_.file("bin");
    if (::mkdir(bin_.c_str(), 0755) != 0 || ::symlink("/bin/sh", (bin_ + "/sh0").c_str()) != 0)
      throw std::runtime_error("fixture PATH");
    dir_.write("bin/plain", "#!/bin/sh\nexit 0\n", 0644);
  }
  const std::string& bin() const { return bin_; }
  const fenko::testing::TempDir& dir() const { return dir_; }

  // The harness's environment with PATH pointing at the fixture directory.
  std::vector<std::string> env() const {
    std::vector<std::string> env{"PATH=" + bin_, "LC_ALL=C", "NO_COLOR=1"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
  }
  fenko::testing::RunOptions options(std::vector<std::string> args) const {
    fenko::testing::RunOptions o;
    o.args = std::move(args);
    o.env = env();
    return o;
  }
  fenko::testing::RunResult run(std::string_view program, std::vector<std::string> args) const {
    return fenko::testing::run(program, options(std::move(args)));
  }

 private:
  fenko::testing::TempDir dir_;
  std::string bin_;
};

// Shell text that prints the fields of /proc/self/status named `key` (with
// the colon) using builtins only.
inline std::string status_field_script(std::string_view key) {
  return "while read -r k v; do if [ \"$k\" = '" + std::string(key) +
         "' ]; then echo \"$v\"; fi; done </proc/self/status";
}

}  // namespace process_fixture
