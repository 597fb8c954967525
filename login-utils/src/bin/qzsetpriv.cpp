// setpriv: sets the group ID, the supplementary groups and the user ID to
// given numbers and can forbid later privilege gains, then runs a command as
// a child and passes on its status; without a command it shows the identity.
#include <fmt/ranges.h>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "login-utils/id_lists.hpp"

namespace {

constexpr std::string_view kCommand = "setpriv";

// The kernel reads an ID of -1 as "leave this one unchanged": the call would
// succeed and change nothing, a privilege drop reported as done.
constexpr std::uint32_t kUnchangedId = 4294967295;

struct Args {
  std::optional<std::uint32_t> reuid;
  std::optional<std::uint32_t> regid;
  std::optional<std::string> groups;
  bool no_new_privs = false;
  bool dump = false;
  std::vector<std::string> command;
};

// The IDs, then the supplementary groups the status file lists.
void dump_identity() {
  const uid_t uid = ::getuid();
  const uid_t euid = ::geteuid();
  const gid_t gid = ::getgid();
  const gid_t egid = ::getegid();
  std::vector<gid_t> groups;
  if (const auto status = fenko::read_text_file("/proc/self/status"))
    groups = fenko::login_utils::parse_status_groups(*status);
  fenko::out("uid={}\neuid={}\ngid={}\negid={}\ngroups={}\n", uid, euid, gid, egid, fmt::join(groups, ","));
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Run a program with different Linux privilege settings")
      .value(args.reuid, {.id = "reuid", .help = "Set real and effective UID"})
      .value(args.regid, {.id = "regid", .help = "Set real and effective GID"})
      .value(args.groups, {.id = "groups", .help = "Comma-separated list of supplementary group IDs to set"})
      .flag(args.no_new_privs,
            {.id = "no_new_privs", .help = "Set PR_SET_NO_NEW_PRIVS so no privilege escalation is possible"})
      .flag(args.dump,
            {.id = "dump", .short_name = 'd', .help = "Dump current privilege information and exit"})
      .operands(args.command, {.id = "command", .help = "Program and its arguments", .trailing = true})
      .parse(argc, argv);

  if (args.dump) {
    dump_identity();
    return 0;
  }
  if (!args.command.empty()) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.regid) {
    if (*args.regid == kUnchangedId)
      fenko::fail("cannot set GID to {}: {}", *args.regid, fenko::Error::os(EINVAL));
    if (::setresgid(*args.regid, *args.regid, *args.regid) != 0)
      fenko::fail("cannot set GID to {}: {}", *args.regid, fenko::Error::last_os());
  }
  if (args.groups) {
    const std::vector<gid_t> groups = fenko::login_utils::parse_group_list(*args.groups);
    if (::setgroups(groups.size(), groups.data()) != 0)
      fenko::fail("cannot set supplementary groups: {}", fenko::Error::last_os());
  }
  if (args.reuid) {
    if (*args.reuid == kUnchangedId)
      fenko::fail("cannot set UID to {}: {}", *args.reuid, fenko::Error::os(EINVAL));
    if (::setresuid(*args.reuid, *args.reuid, *args.reuid) != 0)
      fenko::fail("cannot set UID to {}: {}", *args.reuid, fenko::Error::last_os());
  }
  if (args.no_new_privs && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    fenko::fail("cannot set no-new-privs: {}", fenko::Error::last_os());

  if (args.command.empty()) {
    dump_identity();
    return 0;
  }
  const fenko::Result<fenko::ChildStatus> status = fenko::run_and_wait(args.command);
  if (!status) fenko::fail_status(127, "cannot exec {}: {}", args.command.front(), status.error());
  fenko::exit_with_command_status(status->exited() ? status->exit_code() : 1);
}
