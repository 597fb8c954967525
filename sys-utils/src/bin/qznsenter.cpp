// nsenter: runs a command in the namespaces of another process; it never forks.
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/namespaces.hpp"

namespace {
constexpr std::string_view kCommand = "nsenter";

struct Args {
  std::optional<std::uint32_t> target;
  fenko::sys_utils::ns::KindChoice kinds;
  bool all = false;
  std::vector<std::string> command;
};

struct OpenNamespace {
  fenko::sys_utils::ns::Kind kind;
  fenko::UniqueFd fd;
};

// A descriptor of the user namespace of the process a pidfd names (Linux
// 6.11); older headers lack the request.
constexpr unsigned long kPidfdGetUserNamespace = _IO(0xFF, 9);

std::optional<struct stat> status_of(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return st;
}

// The user namespace this process is in. It is taken through a pidfd of the
// process rather than /proc/self: inside a mount namespace whose /proc
// belongs to another PID namespace, /proc/self names nothing. Kernels without
// the call or the request are asked through /proc/self/ns/user. No value when
// it cannot be known; the user namespace is then entered as asked.
std::optional<struct stat> own_user_namespace() {
  const long pidfd = ::syscall(SYS_pidfd_open, ::getpid(), 0u);
  if (pidfd >= 0) {
    const fenko::UniqueFd process(static_cast<int>(pidfd));
    const fenko::UniqueFd ns(::ioctl(process.get(), kPidfdGetUserNamespace, 0));
    if (ns) return status_of(ns.get());
    if (errno != ENOTTY) return std::nullopt;
  } else if (errno != ENOSYS) {
    return std::nullopt;
  }
  auto self = fenko::open_file("/proc/self/ns/user", O_RDONLY);
  if (!self) return std::nullopt;
  return status_of(self->get());
}

// Whether the descriptor names the user namespace this process is in.
bool is_own_user_namespace(int fd, const std::optional<struct stat>& own) {
  struct stat st{};
  return own && ::fstat(fd, &st) == 0 && st.st_dev == own->st_dev && st.st_ino == own->st_ino;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser(kCommand, "Run program in different namespaces")
      .value(a.target, {.id = "target", .short_name = 't', .help = "Target PID"})
      .flag(a.kinds.mount, {.id = "mount", .short_name = 'm', .help = "Enter mount namespace"})
      .flag(a.kinds.uts, {.id = "uts", .short_name = 'u', .help = "Enter UTS namespace"})
      .flag(a.kinds.ipc, {.id = "ipc", .short_name = 'i', .help = "Enter IPC namespace"})
      .flag(a.kinds.net, {.id = "net", .short_name = 'n', .help = "Enter network namespace"})
      .flag(a.kinds.pid, {.id = "pid", .short_name = 'p', .help = "Enter PID namespace"})
      .flag(a.kinds.user, {.id = "user", .short_name = 'U', .help = "Enter user namespace"})
      .flag(a.all, {.id = "all", .short_name = 'a', .help = "All namespaces"})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  if (!a.target) fenko::fail("target PID required");

  // Every file is opened before the first namespace is entered: once inside
  // the target's mount namespace, its /proc could name another process.
  std::vector<OpenNamespace> opened;
  std::optional<struct stat> own_user;
  for (fenko::sys_utils::ns::Kind kind : fenko::sys_utils::ns::entry_sequence(a.kinds, a.all)) {
    const std::string path = fmt::format("/proc/{}/ns/{}", *a.target, fenko::sys_utils::ns::kind_name(kind));
    fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(path, O_RDONLY), "{}", path);
    if (kind == fenko::sys_utils::ns::Kind::user) own_user = own_user_namespace();
    opened.push_back({kind, std::move(fd)});
  }

  for (OpenNamespace& entry : opened) {
    fenko::UniqueFd fd = std::move(entry.fd);
    // The kernel refuses to enter the user namespace the process is already
    // in; being there is what was asked.
    if (entry.kind == fenko::sys_utils::ns::Kind::user && is_own_user_namespace(fd.get(), own_user)) continue;
    if (::setns(fd.get(), 0) != 0) {
      const fenko::Error error = fenko::Error::last_os();
      fd = fenko::UniqueFd();
      fenko::fail("setns {}: {}", fenko::sys_utils::ns::kind_name(entry.kind), error);
    }
  }

  std::vector<std::string> words = a.command;
  if (words.empty()) words.push_back(fenko::default_shell());
  const fenko::Error error = fenko::exec_command(words);
  fenko::fail("{}", error);
}
