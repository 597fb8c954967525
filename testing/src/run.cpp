// Running a program under test: a forked child that sets up its own mount
// namespace, standard descriptors, privileges and syscall fence, then execs
// the program; the parent feeds standard input, collects the output, serves
// the fence and enforces the time limit.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fenko/testing.hpp"

namespace fenko::testing {
namespace {

constexpr int kSetupFailed = 125;
constexpr uid_t kUnprivileged = 65534;

struct SyscallName {
  const char* name;
  long number;
};

constexpr SyscallName kSyscalls[] = {
#include "fenko_syscalls.inc"
};

std::optional<long> syscall_number(std::string_view name) {
  for (const auto& s : kSyscalls)
    if (name == s.name) return s.number;
  return std::nullopt;
}

std::string_view syscall_name(long number) {
  for (const auto& s : kSyscalls)
    if (s.number == number) return s.name;
  return "?";
}

// An owned descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

[[noreturn]] void harness_error(const std::string& what) {
  throw std::runtime_error("fenko-testing: " + what);
}

[[noreturn]] void harness_errno(const std::string& what) {
  harness_error(what + ": " + std::strerror(errno));
}

std::pair<Fd, Fd> make_pipe() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) harness_errno("pipe");
  return {Fd(p[0]), Fd(p[1])};
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) harness_errno("fcntl");
}

// The test process itself must have descriptors 0-2 open, or the pipes made
// for a child could land on them.
void prepare_test_process() {
  static const bool done = [] {
    for (int fd = 0; fd <= 2; ++fd)
      if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDWR);
    return true;
  }();
  (void)done;
}

// A child that stops reading its input must not kill the test with SIGPIPE:
// the signal is blocked while the runner writes, and one it raised is taken
// back before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      timespec zero{};
      while (::sigtimedwait(&pipe_, nullptr, &zero) > 0) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

// An empty directory for the default PATH, made once per test process.
const std::string& empty_dir() {
  static const std::string path = [] {
    std::string tmpl = "/tmp/fenko-empty-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) harness_errno("mkdtemp");
    ::chmod(tmpl.c_str(), 0755);
    static std::string to_remove = tmpl;
    std::atexit([] { ::rmdir(to_remove.c_str()); });
    return tmpl;
  }();
  return path;
}

std::vector<std::string> default_env() {
  std::vector<std::string> env = {"PATH=" + empty_dir(), "LC_ALL=C", "NO_COLOR=1"};
  if (sanitized_build()) {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = ::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
  }
  return env;
}

// ---------------------------------------------------------------------------
// What the child does, prepared before the fork so that the child allocates
// nothing.

struct TreeEntry {
  enum Kind { kDir, kFile, kLink } kind;
  std::string path;     // absolute
  std::string content;  // file content or link target
};

struct Tree {
  std::string root;
  std::vector<TreeEntry> entries;
};

struct Bind {
  std::string source;
  std::string target;
};

struct ChildPlan {
  std::string path;
  std::vector<std::string> argv_storage;
  std::vector<std::string> env_storage;
  std::vector<char*> argv;
  std::vector<char*> envp;

  bool new_namespace = false;
  std::vector<Tree> trees;
  std::vector<Bind> binds;
  std::vector<int> bind_fds;  // filled in by the child

  const std::string* cwd = nullptr;
  const std::string* stdin_file = nullptr;
  bool pty = false;
  std::string pty_slave;
  int stdin_r = -1;
  int stdout_w = -1;
  int stderr_w = -1;
  int report_w = -1;
  bool stdin_closed = false;
  bool stdout_closed = false;
  bool drop_privileges = false;

  std::vector<sock_filter> filter;
  int fence_sock = -1;
};

// A message assembled on the stack.
struct ChildMessage {
  char buf[2048];
  std::size_t len = 0;
  void add(const char* s) {
    while (*s && len + 1 < sizeof buf) buf[len++] = *s++;
  }
  void add_number(int n) {
    char digits[16];
    int i = 0;
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
      digits[i++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (n < 0) add("-");
    while (i > 0 && len + 1 < sizeof buf) buf[len++] = digits[--i];
  }
};

void child_write_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
}

[[noreturn]] void child_fail(const ChildPlan& plan, const char* step, const char* detail, int err) {
  ChildMessage m;
  m.add("fenko-testing: setup failed: ");
  m.add(step);
  if (detail != nullptr) {
    m.add(" ");
    m.add(detail);
  }
  m.add(": ");
  const char* text = ::strerrordesc_np(err);
  m.add(text != nullptr ? text : "unknown error");
  m.add(" (os error ");
  m.add_number(err);
  m.add(")\n");
  child_write_all(plan.report_w, m.buf, m.len);
  ::_exit(kSetupFailed);
}

void child_make_tree(const ChildPlan& plan, const Tree& tree) {
  if (::mount("fenko-tree", tree.root.c_str(), "tmpfs", 0, "mode=0755") != 0)
    child_fail(plan, "mount tmpfs on", tree.root.c_str(), errno);
  for (const TreeEntry& e : tree.entries) {
    switch (e.kind) {
      case TreeEntry::kDir:
        if (::mkdir(e.path.c_str(), 0755) != 0 && errno != EEXIST)
          child_fail(plan, "mkdir", e.path.c_str(), errno);
        break;
      case TreeEntry::kFile: {
        int fd = ::open(e.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) child_fail(plan, "create", e.path.c_str(), errno);
        const char* data = e.content.data();
        std::size_t len = e.content.size();
        while (len > 0) {
          ssize_t n = ::write(fd, data, len);
          if (n < 0) {
            if (errno == EINTR) continue;
            child_fail(plan, "write", e.path.c_str(), errno);
          }
          data += n;
          len -= static_cast<std::size_t>(n);
        }
        ::close(fd);
        break;
      }
      case TreeEntry::kLink:
        if (::symlink(e.content.c_str(), e.path.c_str()) != 0)
          child_fail(plan, "symlink", e.path.c_str(), errno);
        break;
    }
  }
}

void child_send_fd(const ChildPlan& plan, int fd) {
  char byte = 'F';
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  while (::sendmsg(plan.fence_sock, &msg, 0) < 0) {
    if (errno != EINTR) child_fail(plan, "send the fence listener", nullptr, errno);
  }
}

[[noreturn]] void child_main(ChildPlan& plan) {
  // A clean start: default SIGPIPE, nothing blocked, no inherited descriptor
  // beyond 0-2 survives the exec.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);

  if (plan.pty) {
    if (::setsid() < 0) child_fail(plan, "setsid", nullptr, errno);
  } else {
    ::setpgid(0, 0);
  }

  if (plan.new_namespace) {
    if (::unshare(CLONE_NEWNS) != 0) child_fail(plan, "unshare", "CLONE_NEWNS", errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      child_fail(plan, "make mounts private", nullptr, errno);
    // The fixture files are held open before any tree goes up, so a tree
    // may even cover the directory they live in.
    for (std::size_t i = 0; i < plan.binds.size(); ++i) {
      plan.bind_fds[i] = ::open(plan.binds[i].source.c_str(), O_PATH | O_CLOEXEC);
      if (plan.bind_fds[i] < 0) child_fail(plan, "open", plan.binds[i].source.c_str(), errno);
    }
    for (const Tree& tree : plan.trees) child_make_tree(plan, tree);
    for (std::size_t i = 0; i < plan.binds.size(); ++i) {
      ChildMessage source;
      source.add("/proc/self/fd/");
      source.add_number(plan.bind_fds[i]);
      source.buf[source.len] = '\0';
      if (::mount(source.buf, plan.binds[i].target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        child_fail(plan, "bind a fixture over", plan.binds[i].target.c_str(), errno);
      ::close(plan.bind_fds[i]);
    }
  }

  if (plan.cwd != nullptr && ::chdir(plan.cwd->c_str()) != 0)
    child_fail(plan, "chdir", plan.cwd->c_str(), errno);

  if (plan.pty) {
    int slave = ::open(plan.pty_slave.c_str(), O_RDWR);
    if (slave < 0) child_fail(plan, "open", plan.pty_slave.c_str(), errno);
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) child_fail(plan, "TIOCSCTTY", plan.pty_slave.c_str(), errno);
    for (int fd = 0; fd <= 2; ++fd)
      if (::dup2(slave, fd) < 0) child_fail(plan, "dup2", nullptr, errno);
    if (slave > 2) ::close(slave);
  } else {
    if (plan.stdin_r >= 0 && ::dup2(plan.stdin_r, 0) < 0) child_fail(plan, "dup2", nullptr, errno);
    if (::dup2(plan.stdout_w, 1) < 0 || ::dup2(plan.stderr_w, 2) < 0)
      child_fail(plan, "dup2", nullptr, errno);
  }
  if (plan.stdin_file != nullptr) {
    int fd = ::open(plan.stdin_file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) child_fail(plan, "open", plan.stdin_file->c_str(), errno);
    if (::dup2(fd, 0) < 0) child_fail(plan, "dup2", nullptr, errno);
    ::close(fd);
  }

  if (plan.drop_privileges) {
    if (::setgroups(0, nullptr) != 0) child_fail(plan, "setgroups", nullptr, errno);
    if (::setgid(kUnprivileged) != 0) child_fail(plan, "setgid", nullptr, errno);
    if (::setuid(kUnprivileged) != 0) child_fail(plan, "setuid", nullptr, errno);
  }

  if (!plan.filter.empty()) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
      child_fail(plan, "PR_SET_NO_NEW_PRIVS", nullptr, errno);
    sock_fprog prog{static_cast<unsigned short>(plan.filter.size()), plan.filter.data()};
    long listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog);
    if (listener < 0) child_fail(plan, "install the syscall fence", nullptr, errno);
    // The parent takes this descriptor as the confirmation that the fence stands.
    child_send_fd(plan, static_cast<int>(listener));
    ::close(static_cast<int>(listener));
    ::close(plan.fence_sock);
  }

  if (plan.stdin_closed) ::close(0);
  if (plan.stdout_closed) ::close(1);
  ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
  child_fail(plan, "exec", plan.path.c_str(), errno);
}

// ---------------------------------------------------------------------------
// Preparation in the parent.

void check_absolute(const std::string& path, const char* what) {
  if (path.empty() || path[0] != '/')
    throw std::invalid_argument(std::string("fenko-testing: ") + what + " must be an absolute path: " + path);
}

Tree plan_tree(const std::string& root, const std::map<std::string, std::string>& entries) {
  check_absolute(root, "a tree root");
  // The program (and a sanitizer runtime at exit) needs the real /proc/self.
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  for (const char* forbidden : {"/", "/proc", "/proc/self", "/proc/thread-self"})
    if (trimmed == forbidden) throw std::invalid_argument("fenko-testing: a tree may not cover " + trimmed);
  Tree tree{root, {}};
  std::string base = root == "/" ? "" : root;
  std::set<std::string> dirs;
  for (const auto& [name, content] : entries) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
      throw std::invalid_argument("fenko-testing: bad tree entry name: " + name);
    bool is_dir = name.back() == '/';
    std::string rel = is_dir ? name.substr(0, name.size() - 1) : name;
    // Parent directories that the map does not list are made as well.
    for (std::size_t pos = rel.find('/'); pos != std::string::npos; pos = rel.find('/', pos + 1)) {
      std::string parent = rel.substr(0, pos);
      if (dirs.insert(parent).second) tree.entries.push_back({TreeEntry::kDir, base + "/" + parent, {}});
    }
    if (is_dir) {
      if (dirs.insert(rel).second) tree.entries.push_back({TreeEntry::kDir, base + "/" + rel, {}});
    } else if (content.starts_with("->")) {
      tree.entries.push_back({TreeEntry::kLink, base + "/" + rel, content.substr(2)});
    } else {
      tree.entries.push_back({TreeEntry::kFile, base + "/" + rel, content});
    }
  }
  return tree;
}

constexpr std::uint32_t kAuditArch =
#if defined(__x86_64__)
    AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    AUDIT_ARCH_AARCH64;
#else
    0;
#endif

// The filter: calls named by a rule go to the parent as notifications, all
// other calls pass.
std::vector<sock_filter> build_filter(const std::vector<FenceRule>& rules) {
  if (kAuditArch == 0) harness_error("the syscall fence is not available on this architecture");
  std::vector<sock_filter> f;
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  for (const FenceRule& rule : rules) {
    std::optional<long> nr = syscall_number(rule.syscall);
    if (!nr) harness_error("unknown system call in a fence rule: " + rule.syscall);
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    if (rule.ioctl_request) {
      // The kernel reads an ioctl request as 32 bits: the low word decides.
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*nr), 0, 3));
      f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*rule.ioctl_request), 0, 1));
    } else {
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*nr), 0, 1));
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

// ---------------------------------------------------------------------------
// Serving the fence.

std::vector<std::uint8_t> read_child_memory(pid_t pid, std::uint64_t addr, std::size_t len) {
  std::vector<std::uint8_t> out(len);
  std::size_t done = 0;
  while (done < len) {
    iovec local{out.data() + done, len - done};
    iovec remote{reinterpret_cast<void*>(addr + done), len - done};
    ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

std::string read_child_string(pid_t pid, std::uint64_t addr) {
  constexpr std::size_t kMax = 4096;
  std::string out;
  if (addr == 0) return out;
  // Page by page, so a string near the end of a mapping is still read.
  while (out.size() < kMax) {
    std::uint64_t at = addr + out.size();
    std::size_t chunk = 4096 - static_cast<std::size_t>(at % 4096);
    std::vector<std::uint8_t> bytes = read_child_memory(pid, at, chunk);
    if (bytes.empty()) break;
    for (std::uint8_t b : bytes) {
      if (b == 0) return out;
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

void serve_notification(int listener, const std::vector<FenceRule>& rules, std::vector<FencedCall>& calls) {
  seccomp_notif req;
  std::memset(&req, 0, sizeof req);
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &req) != 0) return;  // the caller died, or EINTR
  const FenceRule* match = nullptr;
  for (const FenceRule& rule : rules) {
    std::optional<long> nr = syscall_number(rule.syscall);
    if (!nr || *nr != req.data.nr) continue;
    if (rule.ioctl_request &&
        static_cast<std::uint32_t>(req.data.args[1]) != static_cast<std::uint32_t>(*rule.ioctl_request))
      continue;
    match = &rule;
    break;
  }
  FencedCall call;
  call.syscall = match != nullptr ? match->syscall : std::string(syscall_name(req.data.nr));
  for (int i = 0; i < 6; ++i) call.args[i] = req.data.args[i];
  auto pid = static_cast<pid_t>(req.pid);
  if (match != nullptr && match->string_arg >= 0 && match->string_arg < 6)
    call.text = read_child_string(pid, req.data.args[match->string_arg]);
  if (match != nullptr && match->buffer_arg >= 0 && match->buffer_arg < 6 && match->buffer_len > 0)
    call.buffer = read_child_memory(pid, req.data.args[match->buffer_arg], match->buffer_len);
  // Only what was read while the call was still waiting is the caller's.
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &req.id) != 0) return;
  seccomp_notif_resp resp;
  std::memset(&resp, 0, sizeof resp);
  resp.id = req.id;
  resp.error = match != nullptr ? -match->error : -ENOSYS;
  resp.val = 0;
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &resp) != 0) return;
  calls.push_back(std::move(call));
}

int receive_fd(int sock) {
  char byte;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (n <= 0) return -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      return fd;
    }
  }
  return -1;
}

// Reads what is there; false at the end of input.
bool drain(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // end of input, or EIO from a pseudo-terminal whose other side is gone
  }
}

}  // namespace

RunResult run_path(const std::string& path, const RunOptions& o) {
  prepare_test_process();
  RunResult result;

  ChildPlan plan;
  plan.path = path;
  plan.argv_storage.push_back(o.argv0 ? *o.argv0 : path);
  for (const auto& a : o.args) plan.argv_storage.push_back(a);
  plan.env_storage = o.env ? *o.env : default_env();
  for (auto& a : plan.argv_storage) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (auto& e : plan.env_storage) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);

  // Fixture files are written to a directory of their own first.
  std::optional<TempDir> fixtures;
  if (!o.files.empty()) fixtures.emplace();
  int fixture_number = 0;
  for (const auto& [target, content] : o.files) {
    check_absolute(target, "a fixture target");
    std::string source = fixtures->write("fixture-" + std::to_string(fixture_number++), content);
    plan.binds.push_back({source, target});
  }
  plan.bind_fds.assign(plan.binds.size(), -1);
  for (const auto& [root, entries] : o.trees) plan.trees.push_back(plan_tree(root, entries));
  plan.new_namespace = !plan.binds.empty() || !plan.trees.empty();
  plan.cwd = o.cwd ? &*o.cwd : nullptr;
  plan.stdin_file = o.stdin_file ? &*o.stdin_file : nullptr;
  plan.stdin_closed = o.stdin_closed;
  plan.stdout_closed = o.stdout_closed;
  plan.drop_privileges = o.drop_privileges;

  // Descriptors: the report pipe carries a set-up failure (and closes at the
  // exec); the others are the child's standard descriptors.
  auto [report_r, report_w] = make_pipe();
  plan.report_w = report_w.get();
  Fd in_r, in_w, out_r, out_w, err_r, err_w, master, slave_hold;
  bool feed_stdin = !o.stdin_closed && !o.stdin_file;
  if (o.pty) {
    master = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) harness_errno("posix_openpt");
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) harness_errno("grantpt");
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) harness_errno("ptsname");
    plan.pty_slave = name;
    winsize ws{};
    ws.ws_row = o.rows;
    ws.ws_col = o.cols;
    if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) harness_errno("TIOCSWINSZ");
    // Held until the child has its own, so the master does not see a hang-up
    // before the program even started.
    slave_hold = Fd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_hold) harness_errno("open pseudo-terminal");
    plan.pty = true;
  } else {
    if (feed_stdin) {
      std::tie(in_r, in_w) = make_pipe();
      plan.stdin_r = in_r.get();
    }
    std::tie(out_r, out_w) = make_pipe();
    std::tie(err_r, err_w) = make_pipe();
    plan.stdout_w = out_w.get();
    plan.stderr_w = err_w.get();
  }
  Fd sock_parent, sock_child;
  if (!o.fence.empty()) {
    plan.filter = build_filter(o.fence);
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv) != 0) harness_errno("socketpair");
    sock_parent = Fd(sv[0]);
    sock_child = Fd(sv[1]);
    plan.fence_sock = sock_child.get();
  }

  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) harness_errno("fork");
  if (pid == 0) child_main(plan);

  SigpipeBlock sigpipe_block;
  if (!o.pty) ::setpgid(pid, pid);  // so the time limit reaches the whole group
  report_w.reset();
  in_r.reset();
  out_w.reset();
  err_w.reset();
  sock_child.reset();
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd) harness_errno("pidfd_open");

  // The input side: a pipe, or the pseudo-terminal master.
  int input_fd = o.pty ? master.get() : in_w.get();
  std::size_t input_done = 0;
  const std::string& input = o.stdin_data;
  if (!o.pty && in_w && input.empty()) in_w.reset();
  if (in_w) set_nonblocking(in_w.get());
  if (master) set_nonblocking(master.get());
  if (out_r) set_nonblocking(out_r.get());
  if (err_r) set_nonblocking(err_r.get());
  set_nonblocking(report_r.get());

  bool output_open = true;  // master, or the stdout pipe
  std::string report;
  Fd listener;
  bool fence_confirmed = false;
  bool reaped = false;
  int wstatus = 0;
  bool killed = false;
  auto deadline = std::chrono::steady_clock::now() + o.timeout;

  for (;;) {
    bool pipes_open = output_open || err_r || report_r;
    if (reaped && !pipes_open) break;

    std::vector<pollfd> fds;
    auto watch = [&](int fd, short events) {
      fds.push_back({fd, events, 0});
      return fds.size() - 1;
    };
    std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t i_out = npos, i_err = npos, i_report = npos, i_sock = npos, i_listener = npos, i_pid = npos,
                i_in = npos;
    bool want_input =
        input_done < input.size() && (o.pty ? static_cast<bool>(master) : static_cast<bool>(in_w));
    if (o.pty) {
      if (output_open)
        i_out = watch(master.get(), static_cast<short>(POLLIN | (want_input ? POLLOUT : 0)));
      else if (want_input)
        i_in = watch(master.get(), POLLOUT);
    } else {
      if (output_open) i_out = watch(out_r.get(), POLLIN);
      if (want_input) i_in = watch(in_w.get(), POLLOUT);
    }
    if (err_r) i_err = watch(err_r.get(), POLLIN);
    if (report_r) i_report = watch(report_r.get(), POLLIN);
    if (sock_parent) i_sock = watch(sock_parent.get(), POLLIN);
    if (listener) i_listener = watch(listener.get(), POLLIN);
    if (!reaped) i_pid = watch(pidfd.get(), POLLIN);

    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (!killed) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        killed = true;
        result.timed_out = true;
        // A little longer for the output of a killed group to close.
        deadline = now + std::chrono::seconds(5);
        continue;
      }
      break;  // something outside the group holds the output open
    }
    auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait_ms));
    if (n < 0) {
      if (errno == EINTR) continue;
      harness_errno("poll");
    }
    auto ready = [&](std::size_t i) { return i != npos && fds[i].revents != 0; };

    if (ready(i_listener)) {
      if (fds[i_listener].revents & POLLIN)
        serve_notification(listener.get(), o.fence, result.fenced);
      else if (fds[i_listener].revents & (POLLHUP | POLLERR))
        listener.reset();
    }
    if (ready(i_sock)) {
      int fd = receive_fd(sock_parent.get());
      if (fd >= 0) {
        listener = Fd(fd);
        fence_confirmed = true;
      }
      sock_parent.reset();
    }
    bool in_ready = ready(i_in) || (i_out != npos && o.pty && (fds[i_out].revents & POLLOUT));
    if (in_ready && want_input) {
      ssize_t w = ::write(input_fd, input.data() + input_done, input.size() - input_done);
      if (w > 0)
        input_done += static_cast<std::size_t>(w);
      else if (w < 0 && errno != EAGAIN && errno != EINTR)
        input_done = input.size();  // the reader is gone
      if (input_done == input.size() && !o.pty) in_w.reset();
    }
    if (ready(i_out) && (fds[i_out].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!drain(o.pty ? master.get() : out_r.get(), result.out)) {
        output_open = false;
        if (!o.pty) out_r.reset();
      }
    }
    if (ready(i_err) && !drain(err_r.get(), result.err)) err_r.reset();
    if (ready(i_report) && !drain(report_r.get(), report)) {
      report_r.reset();
      slave_hold.reset();  // the child has its own terminal now, or failed
    }
    if (ready(i_pid)) {
      if (::waitpid(pid, &wstatus, 0) == pid) reaped = true;
    }
  }
  if (!reaped) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wstatus, 0);
  }
  // A last look at the socket: the child may have sent the listener and
  // exited between two polls.
  if (sock_parent && !fence_confirmed) {
    int fd = receive_fd(sock_parent.get());
    if (fd >= 0) fence_confirmed = true;
    if (fd >= 0) ::close(fd);
  }

  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.status = -1;
    result.signal = WTERMSIG(wstatus);
  }
  if (!report.empty()) {
    ADD_FAILURE() << "harness failure running " << path << ": " << report;
    result.err += report;
  } else if (!o.fence.empty() && !fence_confirmed) {
    ADD_FAILURE() << "harness failure running " << path << ": the syscall fence was not confirmed";
  }
  return result;
}

RunResult run(std::string_view program, const RunOptions& options) {
  return run_path(bin_path(program), options);
}

RunResult run(std::string_view program, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return run(program, options);
}

void expect_cases(std::string_view program, const std::vector<Case>& cases, const RunOptions& options) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = options;
    o.args = c.args;
    const RunResult r = run(program, o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

void expect_usage_error(const RunResult& result) {
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
  EXPECT_NE(result.err.find("\nUsage: "), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 2);
}

}  // namespace fenko::testing
