// The child's set-up: its own mount namespace with fixture trees and binds,
// the working directory, a pipe or pseudo-terminal as standard descriptors,
// dropped privileges and the syscall fence, then the exec. Only calls that
// are safe after a fork in a threaded process, and no allocation.
#include "child.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "guard.hpp"

namespace fenko::testing::detail {
namespace {

constexpr uid_t kUnprivileged = 65534;

// A message assembled on the stack.
struct ChildMessage {
  // Longer text is cut at 2047 bytes; the spare byte leaves room for the terminator that
  // child_main adds when it uses the buffer as a path.
  char buf[2048];
  std::size_t len = 0;
  void add(const char* s) {
    while (*s && len + 1 < sizeof buf) buf[len++] = *s++;
  }
  // The sign is removed in unsigned arithmetic, so the smallest int does not overflow. Digits come
  // out lowest first: 125 is stored as 5, 2, 1 and copied back in reverse.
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

// A pipe may take only part of the data, so the rest is retried. Errors other than EINTR end the
// attempt silently, since the child has no other place to report them.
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

// Builds one line such as "fenko-testing: setup failed: chdir /x: No such file or directory (os
// error 2)". Callers pass errno as an argument, so it is read before any call here can change it.
// _exit skips the exit handlers and stdio buffers copied from the parent.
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

// The root must already exist as a mount point. Entries are made in list order, so plan_tree has
// to put each directory before what lies in it.
void child_make_tree(const ChildPlan& plan, const Tree& tree) {
  if (::mount("fenko-tree", tree.root.c_str(), "tmpfs", 0, "mode=0755") != 0)
    child_fail(plan, "mount tmpfs on", tree.root.c_str(), errno);
  for (const TreeEntry& e : tree.entries) {
    switch (e.kind) {
      case TreeEntry::kDir:
        // An existing directory is accepted: for an entry "a//b" plan_tree lists both "a" and
        // "a/", and the second mkdir reports EEXIST.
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

// One message carrying `count` descriptors over the socket `sock`.
void child_send_fds(const ChildPlan& plan, int sock, const int* fds, std::size_t count, const char* what) {
  // On a stream socket descriptors travel only along with ordinary data, so one byte is sent with
  // them.
  char byte = 'F';
  iovec iov{&byte, 1};
  // Sized for the largest message, 1 + 2 * 16 = 33 descriptors, and aligned for the header at its
  // start. msg_controllen covers only the part that `count` needs.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (1 + 2 * kMaxTerminals))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int) * count);
  std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
  while (::sendmsg(sock, &msg, 0) < 0) {
    if (errno != EINTR) child_fail(plan, "send", what, errno);
  }
}

// A new terminal of the private devpts instance: its master, unlocked, and
// its slave in `slave` (neither becomes the controlling terminal).
int child_new_terminal(const ChildPlan& plan, int& slave) {
  int master = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) child_fail(plan, "open", "/dev/ptmx", errno);
  // A new terminal starts locked, and its slave cannot be opened until the lock is cleared.
  int unlock = 0;
  if (::ioctl(master, TIOCSPTLCK, &unlock) != 0) child_fail(plan, "unlock a terminal", nullptr, errno);
  // Opens the slave through the master's descriptor rather than a path, so it does not depend on
  // what is mounted at /dev/pts.
  slave = ::ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) child_fail(plan, "open the slave of a terminal", nullptr, errno);
  return master;
}

// The devpts instance of the run, its terminals made and sent to the parent.
// `own_slave` gets the slave of the run's own terminal, `stdin_slave` that of
// the terminal meant for standard input; the child keeps no other.
void child_private_devpts(const ChildPlan& plan, int& own_slave, int& stdin_slave) {
  // With newinstance the terminals are numbered apart from those of the host. ptmxmode makes the
  // instance's own ptmx node usable, and the bind below lets an open of /dev/ptmx reach this
  // instance.
  if (::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,mode=0620,ptmxmode=0666") !=
      0)
    child_fail(plan, "mount a devpts instance on", "/dev/pts", errno);
  if (::mount("/dev/pts/ptmx", "/dev/ptmx", nullptr, MS_BIND, nullptr) != 0)
    child_fail(plan, "bind /dev/pts/ptmx over", "/dev/ptmx", errno);
  // Order matters to the receiver: the own master if there is one, then master and slave of each
  // terminal. A run with its own terminal and three more sends 1 + 2 * 3 = 7 descriptors.
  // own_slave is left out and so stays open after the closing loop.
  int fds[1 + 2 * kMaxTerminals];
  std::size_t count = 0;
  if (plan.pty) {
    int master = child_new_terminal(plan, own_slave);
    winsize ws{};
    ws.ws_row = plan.rows;
    ws.ws_col = plan.cols;
    if (::ioctl(master, TIOCSWINSZ, &ws) != 0) child_fail(plan, "TIOCSWINSZ", nullptr, errno);
    fds[count++] = master;
  }
  for (std::size_t i = 0; i < plan.terminals.size(); ++i) {
    const TerminalPlan& t = plan.terminals[i];
    int slave = -1;
    int master = child_new_terminal(plan, slave);
    if (::fchown(slave, t.owner, t.group) != 0) child_fail(plan, "chown a terminal", nullptr, errno);
    if (::fchmod(slave, t.mode) != 0) child_fail(plan, "chmod a terminal", nullptr, errno);
    // Raw mode turns off echo, line editing and output translation, so bytes pass unchanged.
    if (t.raw) {
      termios settings{};
      if (::tcgetattr(slave, &settings) != 0) child_fail(plan, "tcgetattr", nullptr, errno);
      ::cfmakeraw(&settings);
      if (::tcsetattr(slave, TCSANOW, &settings) != 0) child_fail(plan, "tcsetattr", nullptr, errno);
    }
    // Output on the slave is suspended, so a program that writes there waits until the flow is
    // resumed.
    if (t.stopped && ::tcflow(slave, TCOOFF) != 0) child_fail(plan, "stop a terminal", nullptr, errno);
    fds[count++] = master;
    fds[count++] = slave;
    // With the default stdin_terminal of -1 no index matches and stdin_slave stays -1.
    if (static_cast<int>(i) == plan.stdin_terminal) stdin_slave = slave;
  }
  child_send_fds(plan, plan.terminal_sock, fds, count, "the terminals");
  // The message holds its own references to the descriptors, so closing them here does not hang up
  // the terminals.
  for (std::size_t i = 0; i < count; ++i)
    if (fds[i] != stdin_slave) ::close(fds[i]);
  ::close(plan.terminal_sock);
}

// The namespaces of plan.new_namespaces, each checked by its link under
// /proc/self/ns: the link names the namespace, so it must change.
void child_new_namespaces(const ChildPlan& plan) {
  struct Kind {
    int flag;
    const char* link;
    char before[64];
  };
  Kind kinds[] = {{CLONE_NEWIPC, "/proc/self/ns/ipc", {}},
                  {CLONE_NEWUTS, "/proc/self/ns/uts", {}},
                  {CLONE_NEWNET, "/proc/self/ns/net", {}}};
  for (Kind& k : kinds) {
    if ((plan.new_namespaces & k.flag) == 0) continue;
    // readlink adds no terminator, so one byte of the buffer is kept back for it. The links are
    // read before unshare to have something to compare with.
    ssize_t n = ::readlink(k.link, k.before, sizeof k.before - 1);
    if (n < 0) child_fail(plan, "readlink", k.link, errno);
    k.before[n] = '\0';
  }
  if (::unshare(plan.new_namespaces) != 0) child_fail(plan, "unshare", "new namespaces", errno);
  for (const Kind& k : kinds) {
    if ((plan.new_namespaces & k.flag) == 0) continue;
    char after[64];
    ssize_t n = ::readlink(k.link, after, sizeof after - 1);
    if (n < 0) child_fail(plan, "readlink", k.link, errno);
    after[n] = '\0';
    // No call has failed at this point, so errno means nothing; EEXIST merely fills the error part
    // of the message.
    if (std::strcmp(after, k.before) == 0) child_fail(plan, "namespace unchanged:", k.link, EEXIST);
  }
}

}  // namespace

// The order of steps carries meaning. Mounts come first because they need privileges and because
// later paths must resolve inside the fixtures. Descriptors are opened before the ids change, so
// access is checked with the original ids. The fence follows the ids, and the standard descriptors
// are closed near the end so that no later open reuses their numbers.
[[noreturn]] void child_main(ChildPlan& plan) {
  // A clean start: default SIGPIPE, nothing blocked, no inherited descriptor
  // beyond 0-2 survives the exec.
  ::signal(SIGPIPE, SIG_DFL);
  // An ignored signal stays ignored across exec, unlike a handler, so the program itself starts
  // with SIGCHLD ignored.
  if (plan.sigchld_ignored) ::signal(SIGCHLD, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);

  // setsid leaves the child without a controlling terminal and makes it session leader, both of
  // which TIOCSCTTY needs below. It also starts a new process group; without a pty, setpgid does
  // just that.
  if (plan.pty) {
    if (::setsid() < 0) child_fail(plan, "setsid", nullptr, errno);
  } else {
    ::setpgid(0, 0);
  }

  if (plan.mount_namespace && ::setns(plan.mount_namespace.get(), CLONE_NEWNS) != 0)
    child_fail(plan, "setns", "CLONE_NEWNS", errno);
  // Runs before the trees go up, but after the entered mount namespace, whose /proc must therefore
  // offer the namespace links.
  if (plan.new_namespaces != 0) child_new_namespaces(plan);

  if (plan.new_namespace) {
    if (::unshare(CLONE_NEWNS) != 0) child_fail(plan, "unshare", "CLONE_NEWNS", errno);
    // The copied mounts keep their propagation. Left shared, every mount made below would also
    // appear in the namespace the child came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      child_fail(plan, "make mounts private", nullptr, errno);
    // The fixture files are held open before any tree goes up, so a tree
    // may even cover the directory they live in.
    for (std::size_t i = 0; i < plan.binds.size(); ++i) {
      // Assigned by index, so the parent must size bind_fds to match binds before the fork;
      // growing it here would allocate. O_PATH only locates the file and needs no read permission
      // on it.
      plan.bind_fds[i] = ::open(plan.binds[i].source.c_str(), O_PATH | O_CLOEXEC);
      if (plan.bind_fds[i] < 0) child_fail(plan, "open", plan.binds[i].source.c_str(), errno);
    }
    // Trees, then plain tmpfs mounts, then binds: each later kind may have its target inside
    // something an earlier one created.
    for (const Tree& tree : plan.trees) child_make_tree(plan, tree);
    for (const Bind& m : plan.mounts)
      if (::mount(m.source.c_str(), m.target.c_str(), "tmpfs", 0, "mode=0755") != 0)
        child_fail(plan, "mount tmpfs on", m.target.c_str(), errno);
    for (std::size_t i = 0; i < plan.binds.size(); ++i) {
      // The path through /proc/self/fd, for example /proc/self/fd/7, reaches the held file even
      // when a tree now hides its original name. This is one reason why /proc/self must stay
      // uncovered.
      ChildMessage source;
      source.add("/proc/self/fd/");
      source.add_number(plan.bind_fds[i]);
      source.buf[source.len] = '\0';
      if (::mount(source.buf, plan.binds[i].target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        child_fail(plan, "bind a fixture over", plan.binds[i].target.c_str(), errno);
      ::close(plan.bind_fds[i]);
    }
  }

  int own_slave = -1;
  int stdin_slave = -1;
  // Follows the trees and binds, so the new instance lies on top of whatever they placed at
  // /dev/pts.
  if (plan.private_devpts) child_private_devpts(plan, own_slave, stdin_slave);

  if (plan.hardware_guard) {
    // Checked once all mounts are in place, so it judges the view the program will get. A returned
    // directory stops the run; EPERM stands in when `error` holds no cause.
    int error = 0;
    if (const char* dir = unguarded_directory(error))
      child_fail(plan, "refused to run without a tmpfs over", dir, error != 0 ? error : EPERM);
  }

  if (plan.cwd != nullptr && ::chdir(plan.cwd->c_str()) != 0)
    child_fail(plan, "chdir", plan.cwd->c_str(), errno);

  if (plan.pty) {
    // The own slave was opened with O_NOCTTY, so only the ioctl below can make it the controlling
    // terminal. A slave opened by path leaves out that flag when it is meant to control.
    int slave = own_slave >= 0
                    ? own_slave
                    : ::open(plan.pty_slave.c_str(), O_RDWR | (plan.pty_controlling ? 0 : O_NOCTTY));
    if (slave < 0) child_fail(plan, "open", plan.pty_slave.c_str(), errno);
    if (plan.pty_controlling && ::ioctl(slave, TIOCSCTTY, 0) != 0)
      child_fail(plan, "TIOCSCTTY", plan.pty_slave.c_str(), errno);
    // dup2 copies lose the close-on-exec flag and so survive the exec. With a stderr_w, descriptor
    // 2 goes to that pipe and error output stays apart from the terminal.
    for (int fd = 0; fd <= 2; ++fd)
      if (::dup2(fd == 2 && plan.stderr_w >= 0 ? plan.stderr_w : slave, fd) < 0)
        child_fail(plan, "dup2", nullptr, errno);
    // A slave numbered 0 to 2 is itself a standard descriptor now and must stay open.
    if (slave > 2) ::close(slave);
  } else {
    // A negative stdin_r leaves descriptor 0 as inherited. The steps below may replace 0 and 1
    // again, and the last one wins: stdin_file over stdin_slave over the pipe or pty.
    if (plan.stdin_r >= 0 && ::dup2(plan.stdin_r, 0) < 0) child_fail(plan, "dup2", nullptr, errno);
    if (::dup2(plan.stdout_w, 1) < 0 || ::dup2(plan.stderr_w, 2) < 0)
      child_fail(plan, "dup2", nullptr, errno);
  }
  if (stdin_slave >= 0) {
    if (::dup2(stdin_slave, 0) < 0) child_fail(plan, "dup2", nullptr, errno);
    ::close(stdin_slave);
  }
  if (plan.stdin_file != nullptr) {
    int fd = ::open(plan.stdin_file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) child_fail(plan, "open", plan.stdin_file->c_str(), errno);
    if (::dup2(fd, 0) < 0) child_fail(plan, "dup2", nullptr, errno);
    ::close(fd);
  }
  if (plan.stdout_file != nullptr) {
    // Neither O_CREAT nor O_TRUNC: the file must exist, and its old content stays except where the
    // program writes over it from the start. O_NOCTTY keeps a terminal given here from becoming
    // the controlling one.
    int fd = ::open(plan.stdout_file->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) child_fail(plan, "open", plan.stdout_file->c_str(), errno);
    if (::dup2(fd, 1) < 0) child_fail(plan, "dup2", nullptr, errno);
    ::close(fd);
  }

  if (plan.drop_privileges) {
    // Groups first and user last, because after the user id changes the process no longer has the
    // right to change its groups.
    if (::setgroups(0, nullptr) != 0) child_fail(plan, "setgroups", nullptr, errno);
    if (::setgid(kUnprivileged) != 0) child_fail(plan, "setgid", nullptr, errno);
    if (::setuid(kUnprivileged) != 0) child_fail(plan, "setuid", nullptr, errno);
  }
  if (plan.set_ids) {
    if (::setgroups(plan.groups.size(), plan.groups.data()) != 0)
      child_fail(plan, "setgroups", nullptr, errno);
    // All three ids are set explicitly, so a run can look like a set-user-ID program: ruid 1000
    // with euid and suid 0. The user ids again come last.
    if (::setresgid(plan.rgid, plan.egid, plan.sgid) != 0) child_fail(plan, "setresgid", nullptr, errno);
    if (::setresuid(plan.ruid, plan.euid, plan.suid) != 0) child_fail(plan, "setresuid", nullptr, errno);
  }

  if (plan.set_umask) ::umask(plan.umask);
  // With SIGXFSZ ignored, which also survives exec, a write beyond the limit fails with EFBIG
  // instead of killing the program. Set this late, the limit does not touch the fixture files
  // written above.
  if (plan.limit_file_size) {
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) child_fail(plan, "ignore SIGXFSZ", nullptr, errno);
    const rlimit limit{plan.file_size_limit, plan.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail(plan, "setrlimit", nullptr, errno);
  }

  if (!plan.filter.empty()) {
    // Without this flag the kernel refuses a filter from an unprivileged process, which the child
    // may be by now. It also stops the exec from granting rights through set-user-ID bits.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
      child_fail(plan, "PR_SET_NO_NEW_PRIVS", nullptr, errno);
    sock_fprog prog{static_cast<unsigned short>(plan.filter.size()), plan.filter.data()};
    // The new-listener flag makes the call return a notification descriptor. From here on the
    // child's own calls pass through the filter as well, including the sendmsg that hands over the
    // listener and the final execve, so a filter must leave those workable.
    long listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog);
    if (listener < 0) child_fail(plan, "install the syscall fence", nullptr, errno);
    // The parent takes this descriptor as the confirmation that the fence stands.
    const int listener_fd = static_cast<int>(listener);
    child_send_fds(plan, plan.fence_sock, &listener_fd, 1, "the fence listener");
    ::close(static_cast<int>(listener));
    ::close(plan.fence_sock);
  }

  // A pipe whose read end is closed: writing to stdout raises SIGPIPE, which was reset to its
  // default at the start, or gives EPIPE if the program ignores it. This replaces any stdout
  // chosen earlier.
  if (plan.stdout_reader_gone) {
    int p[2];
    if (::pipe(p) != 0) child_fail(plan, "pipe", nullptr, errno);
    if (::dup2(p[1], 1) < 0) child_fail(plan, "dup2", nullptr, errno);
    ::close(p[0]);
    if (p[1] != 1) ::close(p[1]);
  }
  if (plan.stdin_closed) ::close(0);
  if (plan.stdout_closed) ::close(1);
  // Last, so that no step of the set-up runs short of address space.
  if (plan.limit_address_space) {
    const rlimit limit{plan.address_space_limit, plan.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) child_fail(plan, "setrlimit", nullptr, errno);
  }
  ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
  // Reached only when execve fails. After a successful exec the report descriptor is gone, as
  // close_range marked it close-on-exec.
  child_fail(plan, "exec", plan.path.c_str(), errno);
}

// ---------------------------------------------------------------------------
// Preparation in the parent.

void check_absolute(const std::string& path, const char* what) {
  if (path.empty() || path[0] != '/')
    throw std::invalid_argument(std::string("fenko-testing: ") + what + " must be an absolute path: " + path);
}

// Flattens the map into a list child_make_tree can follow step by step. An entry "a/b/c" under
// /etc becomes directory /etc/a, directory /etc/a/b and file /etc/a/b/c. It allocates and throws,
// so it belongs in the parent before the fork.
Tree plan_tree(const std::string& root, const std::map<std::string, std::string>& entries) {
  check_absolute(root, "a tree root");
  // The program (and a sanitizer runtime at exit) needs the real /proc/self.
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // Trailing slashes are trimmed first, so "/proc/" is refused like "/proc". Only these exact
  // paths are refused; "/proc/sys" passes.
  for (const char* forbidden : {"/", "/proc", "/proc/self", "/proc/thread-self"})
    if (trimmed == forbidden) throw std::invalid_argument("fenko-testing: a tree may not cover " + trimmed);
  Tree tree{root, {}};
  std::string base = root == "/" ? "" : root;
  std::set<std::string> dirs;
  for (const auto& [name, content] : entries) {
    // Any ".." is refused, even inside a name such as "a..b", so an entry cannot climb out of the
    // root by its name.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
      throw std::invalid_argument("fenko-testing: bad tree entry name: " + name);
    // A trailing slash marks a directory: "run/" yields directory "run", and its content is
    // ignored.
    bool is_dir = name.back() == '/';
    std::string rel = is_dir ? name.substr(0, name.size() - 1) : name;
    // Parent directories that the map does not list are made as well.
    for (std::size_t pos = rel.find('/'); pos != std::string::npos; pos = rel.find('/', pos + 1)) {
      std::string parent = rel.substr(0, pos);
      // `dirs` remembers what is already listed, so "a/x" and "a/y" create "a" once.
      if (dirs.insert(parent).second) tree.entries.push_back({TreeEntry::kDir, base + "/" + parent, {}});
    }
    if (is_dir) {
      if (dirs.insert(rel).second) tree.entries.push_back({TreeEntry::kDir, base + "/" + rel, {}});
    } else if (content.starts_with("->")) {
      // Content "->/proc/mounts" makes a link to /proc/mounts; the target is used as written,
      // without a check.
      tree.entries.push_back({TreeEntry::kLink, base + "/" + rel, content.substr(2)});
    } else {
      tree.entries.push_back({TreeEntry::kFile, base + "/" + rel, content});
    }
  }
  return tree;
}

}  // namespace fenko::testing::detail
