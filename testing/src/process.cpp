#include "fenko/testing/process.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fenko::testing {

SleepingChild::SleepingChild() {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (;;) ::pause();
  }
  ::setpgid(pid_, pid_);  // also here, so the group exists before any test step
}

SleepingChild::~SleepingChild() {
  end();
}

void SleepingChild::end() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string proc_stat_field(pid_t pid, int n) {
  std::string stat;
  try {
    stat = read_bytes("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return {};
  }
  const auto close = stat.rfind(')');
  if (n < 3 || close == std::string::npos) return {};
  std::size_t at = close + 2;
  for (int field = 3; field < n && at < stat.size(); ++field) {
    at = stat.find(' ', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  if (at >= stat.size()) return {};
  return stat.substr(at, stat.find_first_of(" \n", at) - at);
}

CommandPath::CommandPath() : bin_(dir_.file("bin")) {
  if (::mkdir(bin_.c_str(), 0755) != 0 || ::symlink("/bin/sh", (bin_ + "/sh0").c_str()) != 0)
    throw std::runtime_error("cannot make the fixture PATH");
  dir_.write("bin/plain", "#!/bin/sh\nexit 0\n", 0644);
}

std::vector<std::string> CommandPath::env() const {
  std::vector<std::string> env{"PATH=" + bin_, "LC_ALL=C", "NO_COLOR=1"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

RunOptions CommandPath::options(std::vector<std::string> args) const {
  RunOptions o;
  o.args = std::move(args);
  o.env = env();
  return o;
}

std::string shell_sigpipe_state() {
  // Only the SIGPIPE bit counts: other bits of the word depend on what the
  // test runner itself inherited.
  return "while read -r k v; do if [ \"$k\" = SigIgn: ]; then if [ $(( 0x$v & 0x1000 )) -eq 0 ]; then "
         "echo \"SIGPIPE default\"; else echo \"SIGPIPE ignored\"; fi; fi; done </proc/self/status";
}

}  // namespace fenko::testing
