/*
 * Turns a test's run options into the plan its child follows, and makes the descriptors that join
 * the two processes. plan_run checks the options, writes fixture files and fills the plan, partly
 * with pointers into the options. The pipe, socket and terminal makers return owned, close-on-exec
 * descriptors. Terminals come back from the child through receive_terminals as master and slave
 * pairs, and finish_terminals later empties the masters into the results. Failed system calls
 * mostly end in harness_errno, and conflicting options in std::invalid_argument.
 */
#include "launch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "guard.hpp"

namespace fenko::testing::detail {
namespace {

// An empty directory for the default PATH, made once per test process.
const std::string& empty_dir() {
  static const std::string path = [] {
    std::string tmpl = "/tmp/fenko-empty-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) harness_errno("mkdtemp");
    ::chmod(tmpl.c_str(), 0755);
    // Static, because an atexit handler cannot capture; built before the handler is registered, it
    // is destroyed only after the handler has run.
    static std::string to_remove = tmpl;
    std::atexit([] { ::rmdir(to_remove.c_str()); });
    return tmpl;
  }();
  return path;
}

}  // namespace

void harness_errno(const std::string& what) {
  throw std::runtime_error("fenko-testing: " + what + ": " + std::strerror(errno));
}

void prepare_test_process() {
  static const bool done = [] {
    // open takes the lowest free number, so going upwards puts /dev/null exactly into each gap.
    for (int fd = 0; fd <= 2; ++fd)
      if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDWR);
    return true;
  }();
  (void)done;
}

std::vector<std::string> default_env() {
  std::vector<std::string> env = {"PATH=" + empty_dir(), "LC_ALL=C", "NO_COLOR=1"};
  // Nothing else is taken over from the test process's environment; without these a sanitized
  // child would lose the options set for the test.
  if (sanitized_build()) {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = ::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
  }
  return env;
}

std::pair<UniqueFd, UniqueFd> make_pipe() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) harness_errno("pipe");
  return {UniqueFd(p[0]), UniqueFd(p[1])};
}

std::pair<UniqueFd, UniqueFd> make_socket_pair() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv) != 0) harness_errno("socketpair");
  return {UniqueFd(sv[0]), UniqueFd(sv[1])};
}

std::pair<UniqueFd, UniqueFd> make_seqpacket_pair() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) harness_errno("socketpair");
  return {UniqueFd(sv[0]), UniqueFd(sv[1])};
}

std::vector<UniqueFd> receive_terminals(int sock, std::size_t count, std::chrono::milliseconds limit) {
  std::vector<UniqueFd> fds;
  pollfd p{sock, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&p, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return fds;
  char byte;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (1 + 2 * kMaxTerminals))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return fds;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // Length without the header, counted in descriptors: 24 bytes with a 16-byte header hold (24 -
    // 16) / 4 = 2.
    std::size_t got = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < got; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      // Each descriptor gets an owner at once, so clearing the list on a wrong count below leaks
      // none.
      fds.emplace_back(fd);
    }
  }
  if (fds.size() != count) fds.clear();
  return fds;
}

void finish_terminals(const std::vector<UniqueFd>& fds, std::vector<TerminalResult>& results) {
  // Even entries are masters and odd ones slaves; where a full pair is lacking, as after a failed
  // set-up, the remaining results stay as they were.
  for (std::size_t i = 0; i < results.size() && 2 * i + 1 < fds.size(); ++i) {
    const int master = fds[2 * i].get();
    TerminalResult& r = results[i];
    unsigned number = 0;
    if (::ioctl(master, TIOCGPTN, &number) == 0) r.name = "/dev/pts/" + std::to_string(number);
    // The slave is still open in fds, so a blocking read on an empty master could wait forever;
    // this way drain stops at EAGAIN.
    set_nonblocking(master);
    drain(master, r.output);
    struct stat st{};
    if (::fstat(fds[2 * i + 1].get(), &st) == 0) {
      // Drops the file type: a character device's 020620 becomes 0620.
      r.mode = st.st_mode & 07777;
      r.owner = st.st_uid;
      r.group = st.st_gid;
    }
  }
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) harness_errno("fcntl");
}

bool drain(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Needs a non-blocking descriptor; a blocking one would wait in read instead.
    if (n < 0 && errno == EAGAIN) return true;
    return false;
  }
}

void plan_run(const std::string& path, const RunOptions& o, ChildPlan& plan,
              std::optional<TempDir>& fixtures) {
  plan.path = path;
  plan.argv_storage.push_back(o.argv0 ? *o.argv0 : path);
  for (const auto& a : o.args) plan.argv_storage.push_back(a);
  plan.env_storage = o.env ? *o.env : default_env();
  // Pointers are taken once the storage is complete: a later push_back could move the strings and
  // leave argv dangling. The same holds for envp.
  for (auto& a : plan.argv_storage) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (auto& e : plan.env_storage) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);

  // Fixture files are written to a directory of their own first.
  if (!o.files.empty()) fixtures.emplace();
  // Numbered names keep apart files whose targets end alike, such as /etc/a and /opt/a.
  int fixture_number = 0;
  for (const auto& [target, content] : o.files) {
    check_absolute(target, "a fixture target");
    std::string source = fixtures->write("fixture-" + std::to_string(fixture_number++), content);
    plan.binds.push_back({source, target});
  }
  for (const auto& [target, source] : o.binds) {
    check_absolute(target, "a bind target");
    check_absolute(source, "a bind source");
    plan.binds.push_back({source, target});
  }
  // One slot per bind, each starting at -1, so this must follow the last push to binds.
  plan.bind_fds.assign(plan.binds.size(), -1);
  for (const auto& [root, entries] : o.trees) plan.trees.push_back(plan_tree(root, entries));
  for (const auto& [target, source] : o.mounts) {
    check_absolute(target, "a mount target");
    plan.mounts.push_back({source, target});
  }
  if (!o.terminals.empty() && !o.private_devpts)
    throw std::invalid_argument("fenko-testing: terminals need private_devpts");
  if (o.terminals.size() > kMaxTerminals) throw std::invalid_argument("fenko-testing: too many terminals");
  if (o.stdin_terminal != -1) {
    // The sign is tested first, as a negative index would turn into a huge size_t; with two
    // terminals, 0 and 1 pass.
    if (o.stdin_terminal < 0 || static_cast<std::size_t>(o.stdin_terminal) >= o.terminals.size())
      throw std::invalid_argument("fenko-testing: stdin_terminal names no terminal");
    if (o.pty || o.stdin_file || o.stdin_closed)
      throw std::invalid_argument("fenko-testing: stdin_terminal with another standard input");
  }
  plan.private_devpts = o.private_devpts;
  for (const Terminal& t : o.terminals)
    plan.terminals.push_back({t.owner, t.group, t.mode, t.raw, t.stopped});
  plan.stdin_terminal = o.stdin_terminal;
  plan.rows = o.rows;
  plan.cols = o.cols;
  // Any of these asks for a mount namespace of the child's own, which rules out joining another
  // process's namespace below.
  plan.new_namespace = !plan.binds.empty() || !plan.trees.empty() || !plan.mounts.empty() || o.private_devpts;
  if (o.mount_namespace_of) {
    if (plan.new_namespace)
      throw std::invalid_argument(
          "fenko-testing: mount_namespace_of with files, trees, binds, mounts or private_devpts");
    const std::string ns = "/proc/" + std::to_string(*o.mount_namespace_of) + "/ns/mnt";
    // The open descriptor keeps the namespace alive even if that process ends before the child is
    // started.
    plan.mount_namespace = UniqueFd(::open(ns.c_str(), O_RDONLY | O_CLOEXEC));
    if (!plan.mount_namespace) harness_errno("open " + ns);
  }
  constexpr int kUnsharable = CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWNET;
  // A bit outside the three is refused: CLONE_NEWPID, say, survives the mask.
  if ((o.new_namespaces & ~kUnsharable) != 0)
    throw std::invalid_argument(
        "fenko-testing: new_namespaces takes CLONE_NEWIPC, CLONE_NEWUTS and CLONE_NEWNET");
  plan.new_namespaces = o.new_namespaces;
  plan.cwd = o.cwd ? &*o.cwd : nullptr;
  plan.stdin_file = o.stdin_file ? &*o.stdin_file : nullptr;
  if (o.stdout_file && (o.pty || o.stdout_closed || o.stdout_reader_gone))
    throw std::invalid_argument("fenko-testing: stdout_file with another standard output");
  plan.stdout_file = o.stdout_file ? &*o.stdout_file : nullptr;
  plan.stdin_closed = o.stdin_closed;
  plan.stdout_closed = o.stdout_closed;
  plan.drop_privileges = o.drop_privileges;
  plan.sigchld_ignored = o.sigchld_ignored;
  if (o.ids) {
    if (o.drop_privileges) throw std::invalid_argument("fenko-testing: ids and drop_privileges together");
    plan.set_ids = true;
    plan.ruid = o.ids->ruid;
    plan.euid = o.ids->euid;
    plan.suid = o.ids->suid;
    plan.rgid = o.ids->rgid;
    plan.egid = o.ids->egid;
    plan.sgid = o.ids->sgid;
    plan.groups = o.ids->groups;
  }
  // Taken from the path alone, so no option can turn it off.
  plan.hardware_guard = needs_hardware_guard(path);
  if (o.umask) {
    // The flag tells a requested umask of 0 from none requested.
    plan.set_umask = true;
    plan.umask = *o.umask;
  }
  if (o.file_size_limit) {
    plan.limit_file_size = true;
    plan.file_size_limit = *o.file_size_limit;
  }
  if (o.address_space_limit) {
    plan.limit_address_space = true;
    plan.address_space_limit = *o.address_space_limit;
  }
}

UniqueFd open_pty(unsigned short rows, unsigned short cols, std::string& slave_name) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) harness_errno("posix_openpt");
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) harness_errno("grantpt");
  char name[128];
  if (::ptsname_r(master.get(), name, sizeof name) != 0) harness_errno("ptsname");
  slave_name = name;
  // The size is set before the function returns, so a program that the caller starts on the slave
  // finds it from the start.
  winsize ws{};
  ws.ws_row = rows;
  ws.ws_col = cols;
  if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) harness_errno("TIOCSWINSZ");
  return master;
}

}  // namespace fenko::testing::detail
