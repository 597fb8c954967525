// unshare: runs a command in new namespaces, in a forked child on request.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/namespaces.hpp"

namespace {
constexpr std::string_view kCommand = "unshare";

struct Args {
  fenko::sys_utils::ns::KindChoice kinds;
  bool fork = false;
  bool map_root = false;
  std::vector<std::string> command;
};

// A map file opened for writing (created when missing, truncated) and
// written whole.
fenko::Result<void> write_map(const std::string& path, std::string_view text) {
  auto fd = FENKO_TRY(fenko::open_file(path, O_WRONLY | O_CREAT | O_TRUNC));
  return fenko::write_all(fd.get(), text);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser(kCommand, "Run program in new namespaces")
      .flag(a.kinds.mount, {.id = "mount", .short_name = 'm', .help = "Unshare mount namespace"})
      .flag(a.kinds.uts, {.id = "uts", .short_name = 'u', .help = "Unshare UTS namespace"})
      .flag(a.kinds.ipc, {.id = "ipc", .short_name = 'i', .help = "Unshare IPC namespace"})
      .flag(a.kinds.net, {.id = "net", .short_name = 'n', .help = "Unshare network namespace"})
      .flag(a.kinds.pid, {.id = "pid", .short_name = 'p', .help = "Unshare PID namespace"})
      .flag(a.kinds.user, {.id = "user", .short_name = 'U', .help = "Unshare user namespace"})
      .flag(a.fork, {.id = "fork", .short_name = 'f', .help = "Fork before exec"})
      .flag(a.map_root,
            {.id = "map_root_user", .short_name = 'r', .help = "Map current user to root in user ns"})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  // With no kind chosen the call changes nothing and still runs.
  if (::unshare(fenko::sys_utils::ns::unshare_flags(a.kinds)) != 0)
    fenko::fail("{}", fenko::Error::last_os());

  if (a.map_root) {
    // The outside ID is always 1000. Outside a new user namespace the maps
    // are set already and the writes fail without a word; inside one, the
    // first failure ends the run, since the command would run unmapped.
    const pid_t self = ::getpid();
    const std::pair<std::string_view, std::string_view> maps[] = {
        {"uid_map", "0 1000 1\n"}, {"setgroups", "deny\n"}, {"gid_map", "0 1000 1\n"}};
    for (const auto& [file, text] : maps) {
      const std::string path = fmt::format("/proc/{}/{}", self, file);
      auto written = write_map(path, text);
      if (!written && a.kinds.user) fenko::fail("{}: {}", path, written.error());
    }
  }

  std::vector<std::string> words = a.command;
  if (words.empty()) words.push_back(fenko::default_shell());
  if (!a.fork) {
    const fenko::Error error = fenko::exec_command(words);
    fenko::fail("{}", error);
  }

  fenko::flush_stdout();
  const pid_t child = ::fork();
  if (child < 0) fenko::fail("fork: {}", fenko::Error::last_os());
  if (child == 0) {
    const fenko::Error error = fenko::exec_command(words);
    fenko::fail("{}", error);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) fenko::fail("waitpid: {}", fenko::Error::last_os());
  }
  // The status byte: the exit code, or 0 for a child that a signal ended.
  fenko::exit_with_command_status((status >> 8) & 0xff);
}
