/*
 * Starts idle helper processes for a test to look at or signal, reads facts about processes from
 * /proc, and makes a small command directory to serve as PATH. Both kinds of helper keep their
 * child in pid_; end(), which their destructors also call, kills and reaps it and sets pid_ to -1,
 * so a further call does nothing. The constructor of a namespace helper waits on a pipe that
 * carries the name of a failed step, or ends without text.
 */
#include "fenko/testing/process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Signals the whole group but reaps only the child itself. The pid is forgotten because the kernel
// may give a reaped number to another process.
void SleepingChild::end() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

namespace {

// In the new process: a failed step is reported on the pipe and ends it.
[[noreturn]] void namespace_process_failed(int report, const char* step) {
  const int code = errno;
  const char* text = std::strerror(code);
  ssize_t ignored = ::write(report, step, std::strlen(step));
  ignored = ::write(report, ": ", 2);
  ignored = ::write(report, text, std::strlen(text));
  (void)ignored;
  ::_exit(125);
}

// Stat follows the link to the namespace, whose inode number is the one shown: kind "net" and
// inode 4026531840 give "net:[4026531840]".
std::string link_text(const std::string& path, std::string_view kind) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return std::string(kind) + ":[" + std::to_string(st.st_ino) + "]";
}

}  // namespace

NamespaceProcess::NamespaceProcess(const NamespaceProcessOptions& o) {
  constexpr int kAllowed =
      CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWCGROUP;
  if ((o.namespaces & ~kAllowed) != 0)
    throw std::invalid_argument("namespace process: unknown namespace flags");
  if (!o.hostname.empty() && (o.namespaces & CLONE_NEWUTS) == 0)
    throw std::invalid_argument("namespace process: a hostname needs a new UTS namespace");
  // Without a new PID namespace the fresh /proc would show the test's processes, and without a new
  // mount namespace it would cover the test's /proc.
  if (o.own_proc && (o.namespaces & (CLONE_NEWNS | CLONE_NEWPID)) != (CLONE_NEWNS | CLONE_NEWPID))
    throw std::invalid_argument("namespace process: its own /proc needs new mount and PID namespaces");
  if (o.comm.size() > 15) throw std::invalid_argument("namespace process: command name too long");
  std::vector<int> keep = o.descriptors;
  std::sort(keep.begin(), keep.end());
  if (!keep.empty() && keep.front() < 3)
    throw std::invalid_argument("namespace process: descriptors start at 3");

  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) throw std::runtime_error("namespace process: cannot open /dev/null");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(null_fd);
    throw std::runtime_error("namespace process: cannot make a pipe");
  }
  std::vector<int> spared = keep;  // made before the new process, which allocates nothing
  spared.push_back(report[1]);
  std::sort(spared.begin(), spared.end());
  // With no stack given and no memory shared, the child goes on from here on its own copy, as
  // after fork. SIGCHLD lets a plain waitpid reap it.
  const long pid = ::syscall(SYS_clone, static_cast<unsigned long>(o.namespaces) | SIGCHLD, nullptr, nullptr,
                             nullptr, nullptr);
  if (pid < 0) {
    const int code = errno;
    ::close(null_fd);
    ::close(report[0]);
    ::close(report[1]);
    throw std::runtime_error(std::string("namespace process: clone: ") + std::strerror(code));
  }
  if (pid == 0) {
    const int w = report[1];
    // The kernel kills the child when the thread that made it ends, so a crashed test leaves no
    // sleeper.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) namespace_process_failed(w, "prctl");
    if (o.own_proc) {
      // Private first, so nothing of this reaches the test's mount namespace.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        namespace_process_failed(w, "make mounts private");
      if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        namespace_process_failed(w, "mount /proc");
    }
    if (!o.hostname.empty() && ::sethostname(o.hostname.data(), o.hostname.size()) != 0)
      namespace_process_failed(w, "sethostname");
    if (!o.comm.empty() && ::prctl(PR_SET_NAME, o.comm.c_str()) != 0)
      namespace_process_failed(w, "set the name");
    for (int fd = 0; fd < 3; ++fd)
      if (::dup2(null_fd, fd) < 0) namespace_process_failed(w, "dup2");
    // Every descriptor from 3 up that is not kept goes, the report pipe
    // last: its end tells the test that the process is ready.
    unsigned from = 3;
    // Closes the gaps between spared descriptors. With 5 and 8 kept and the pipe at 6, it closes 3
    // to 4, then 7, and the call after the loop closes 9 and up. A duplicate closes nothing and
    // sets the same start again.
    for (int fd : spared) {
      if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
      from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
    ::close(w);
    for (;;) ::pause();
  }
  pid_ = static_cast<pid_t>(pid);
  ::close(null_fd);
  ::close(report[1]);
  std::string message;
  char buffer[256];
  // The pipe ends once the child closes its copy of the write end, which is why the parent dropped
  // its own first.
  for (;;) {
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  if (!message.empty()) {
    // No destructor runs for an object whose constructor throws, so the child has to be ended
    // here.
    end();
    throw std::runtime_error("namespace process: " + message);
  }
}

NamespaceProcess::~NamespaceProcess() {
  end();
}

void NamespaceProcess::end() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string NamespaceProcess::ns_link(std::string_view kind) const {
  return link_text("/proc/" + std::to_string(pid_) + "/ns/" + std::string(kind), kind);
}

std::string own_ns_link(std::string_view kind) {
  return link_text("/proc/self/ns/" + std::string(kind), kind);
}

// Counts fields from 1, as proc(5) does, and starts behind the last ')' because the command name
// may itself hold spaces and parentheses. In "42 (a b) S 1", field 3 is "S" and field 4 is "1". A
// vanished process, a field below 3 or one past the end gives an empty string.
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
  // Has no execute bit, so a search of PATH finds the name but running it is refused.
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

// Uses only shell builtins, so it needs nothing from PATH. SIGPIPE is signal 13 and so bit 12 of
// the mask, 0x1000: a SigIgn of 0000000000001000 prints "SIGPIPE ignored".
std::string shell_sigpipe_state() {
  // Only the SIGPIPE bit counts: other bits of the word depend on what the
  // test runner itself inherited.
  return "while read -r k v; do if [ \"$k\" = SigIgn: ]; then if [ $(( 0x$v & 0x1000 )) -eq 0 ]; then "
         "echo \"SIGPIPE default\"; else echo \"SIGPIPE ignored\"; fi; fi; done </proc/self/status";
}

}  // namespace fenko::testing
