// su: starts a shell or a command as another account; a caller who is not
// root gives that account's password first.
#include <stdlib.h>
#include <unistd.h>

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
#include "login-utils/password_hash.hpp"
#include "login-utils/password_read.hpp"
#include "login-utils/shells.hpp"

namespace {

constexpr std::string_view kCommand = "su";

struct Args {
  bool login = false;
  std::optional<std::string> command;
  std::optional<std::string> shell;
  std::optional<std::string> user;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Run a command with substitute user and group ID")
      .flag(args.login, {.id = "login", .short_name = 'l', .help = "Make the shell a login shell"})
      .value(args.command, {.id = "command", .short_name = 'c', .help = "Pass a single command to the shell"})
      .value(args.shell,
             {.id = "shell", .short_name = 's', .help = "Use specified shell instead of user's default"})
      .operand(args.user, {.id = "user", .help = "User to switch to (default: root)"})
      .parse(argc, argv);
  // The real user ID tells who called: in a set-user-ID install the effective one is 0 for
  // everybody. It has to be read before identity_switch(), which replaces the real ID with the
  // target's.
  const bool caller_is_root = ::getuid() == 0;

  const std::string target = args.user.value_or("root");
  const auto account = fenko::look_up_user(target);
  if (!account) fenko::fail("user '{}' does not exist", target);

  if (!caller_is_root) {
    const fenko::login_utils::DummySetting dummy = fenko::login_utils::dummy_setting();
    fenko::login_utils::Secret password;
    fenko::login_utils::read_password("Password: ", password);
    // The answer is kept in a variable so that the password is cleared on both outcomes; fail()
    // ends the program and would leave no later chance to do it.
    const bool ok = fenko::login_utils::shadow_check(target, password, dummy);
    password.clear();
    if (!ok) fenko::fail("Authentication failure");
  }

  // Comes after the password check and before the shell is started. From here on the process has
  // the target's rights, and caller_is_root is the only trace of who called.
  fenko::or_fail(fenko::login_utils::identity_switch(*account));

  const std::string login_shell = fenko::utf8_lossy(account->shell);
  // For a caller who is not root, -s counts only when shell_listed() accepts the target account's
  // own shell; the requested shell is not what is looked up. If the account's shell is not listed,
  // "-s /bin/bash" is dropped without a message and the account's shell runs, so a restricted
  // shell cannot be bypassed this way.
  const bool honour_shell = args.shell && (caller_is_root || fenko::login_utils::shell_listed(login_shell));
  const std::string shell = honour_shell ? *args.shell : login_shell;

  // The final 1 in each call overwrites the caller's value. Without -l these four variables stay
  // as the caller had them.
  if (args.login) {
    ::setenv("HOME", account->home.c_str(), 1);
    ::setenv("SHELL", shell.c_str(), 1);
    ::setenv("USER", account->name.c_str(), 1);
    ::setenv("LOGNAME", account->name.c_str(), 1);
  }
  std::vector<std::string> words{shell};
  // A command takes precedence over -l: "su -l -c id" sets the variables above but runs the shell
  // with "-c id" and without "-l".
  if (args.command) {
    words.insert(words.end(), {"-c", *args.command});
  } else if (args.login) {
    words.emplace_back("-l");
  }
  fenko::fail("{}", fenko::exec_command(words));
}
