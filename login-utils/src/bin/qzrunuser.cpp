// runuser: starts a shell or a command as another account; for root only,
// without a password.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"
#include "login-utils/accounts.hpp"

namespace {

constexpr std::string_view kCommand = "runuser";

struct Args {
  std::optional<std::string> user;
  std::optional<std::string> group;
  bool login = false;
  std::optional<std::string> command;
  std::vector<std::string> args;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Run a command with substitute user and group ID")
      .value(args.user, {.id = "user", .short_name = 'u', .help = "User"})
      .value(args.group, {.id = "group", .short_name = 'g', .help = "Group"})
      .flag(args.login, {.id = "login", .short_name = 'l', .help = "Login shell"})
      .value(args.command, {.id = "command", .short_name = 'c', .help = "Command"})
      .operands(args.args, {.id = "args", .help = "User and command args"})
      .parse(argc, argv);

  // Checked before the account is looked up: initgroups(), setgid() and setuid() in
  // identity_switch() need root's rights to take on another account.
  if (!fenko::login_utils::root_check()) fenko::fail("may be used by root only");

  // The option -u wins over the first operand, and root is the default: "runuser alice" and
  // "runuser -u alice" both look up alice.
  std::string target = "root";
  if (args.user) {
    target = *args.user;
  } else if (!args.args.empty()) {
    target = args.args.front();
  }
  const auto account = fenko::look_up_user(target);
  if (!account) fenko::fail("user '{}' does not exist", target);

  // Has to succeed before anything is started. A failed step ends the program here, so no shell
  // runs with root's rights in place of the account's.
  fenko::or_fail(fenko::login_utils::identity_switch(*account));

  std::vector<std::string> words;
  if (args.command) {
    // With -c the command line goes to "sh" as one string, and the account's own shell is not
    // used.
    words = {"sh", "-c", *args.command};
  } else {
    words = {fenko::utf8_lossy(account->shell)};
  }
  // A successful exec replaces this process, so coming back from exec_command() means failure, and
  // its result is the error to report.
  fenko::fail("{}", fenko::exec_command(words));
}
