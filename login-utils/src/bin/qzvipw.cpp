// vipw: locks one of the account files and lets the user's editor change it
// in place; the locks go when the editor ends.
#include <fcntl.h>
#include <shadow.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "login-utils/editor.hpp"

namespace {

constexpr std::string_view kCommand = "vipw";
// Signals that would end vipw together with the editor and leave the locks
// behind: vipw ignores them while the editor runs, the editor gets them as
// vipw had them.
constexpr std::array<int, 4> kEditorSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

struct Args {
  bool group = false;
  bool shadow = false;
};

std::string edited_file(const Args& args) {
  if (args.group) return args.shadow ? "/etc/gshadow" : "/etc/group";
  return args.shadow ? "/etc/shadow" : "/etc/passwd";
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Edit the password or group file")
      .flag(args.group, {.id = "group", .short_name = 'g', .help = "Edit group file instead"})
      .flag(args.shadow, {.id = "shadow", .short_name = 's', .help = "Edit shadow file"})
      .parse(argc, argv);
  const std::string file = edited_file(args);
  const std::string program = fenko::login_utils::editor_from_environment();

  if (::lckpwdf() != 0) fenko::fail("{} is already locked", file);
  // Created exclusively (never through a symbolic link); a lock file that
  // cannot be made for another reason leaves the shadow-file lock alone.
  const std::string lock_path = file + ".lock";
  fenko::Result<fenko::UniqueFd> lock = fenko::open_file(lock_path, O_WRONLY | O_CREAT | O_EXCL);
  if (!lock && lock.error().code == EEXIST) {
    ::ulckpwdf();
    fenko::fail("{} is already locked", file);
  }
  const bool locked = lock.has_value();
  if (locked) {
    const fenko::UniqueFd fd = std::move(*lock);
    (void)fenko::write_all(fd.get(), std::to_string(::getpid()));
  }
  // The editor's swap, backup and replacement files of a shadow file hold
  // the secrets too: none of them may be readable by others.
  if (args.shadow) ::umask(077);

  const std::vector<std::string> words = {program, file};
  fenko::Result<fenko::ChildStatus> run = fenko::run_and_wait(words, kEditorSignals);

  if (locked) (void)::unlink(lock_path.c_str());
  ::ulckpwdf();
  const fenko::ChildStatus status = fenko::or_fail(std::move(run), "{}", program);
  if (status.exited()) fenko::exit_with_command_status(status.exit_code());
  return 0;
}
