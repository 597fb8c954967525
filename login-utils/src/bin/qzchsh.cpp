// chsh: sets the login shell (field 7 of /etc/passwd) of one account to a
// shell that /etc/shells lists, or lists /etc/shells; changes for root only.
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"
#include "login-utils/accounts.hpp"
#include "login-utils/passwd_file.hpp"
#include "login-utils/prompt.hpp"
#include "login-utils/shells.hpp"

namespace {

// Picks a new shell from the option or from a prompt, tests it against the shell list and passes
// it to passwd_rewrite. Listing is a separate path that ends before any account or privilege is
// considered. Both ways of choosing meet at the same list test, so nothing is written for an
// unlisted shell.
constexpr std::string_view kCommand = "chsh";
constexpr int kShellField = 7;

struct Args {
  std::optional<std::string> shell;
  bool list = false;
  std::optional<std::string> user;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Change your login shell")
      .value(args.shell, {.id = "shell", .short_name = 's', .help = "New login shell"})
      .flag(args.list, {.id = "list", .short_name = 'l', .help = "List available shells from /etc/shells"})
      .operand(args.user, {.id = "user", .help = "User to modify"})
      .parse(argc, argv);

  // Standing before the privilege test, the listing works for every caller who can read the file,
  // and it takes precedence over a shell given in the same call.
  if (args.list) {
    fenko::out_str(fenko::or_fail(fenko::read_text_file(fenko::login_utils::kShellsPath), "{}",
                                  fenko::login_utils::kShellsPath));
    return 0;
  }

  const std::string target = fenko::login_utils::target_user(args.user);
  if (!fenko::login_utils::root_check()) fenko::fail("you may not change the shell for '{}'", target);

  std::string shell;
  if (args.shell) {
    // The account is not looked up: a name that has no line is found out by
    // the rewrite.
    shell = *args.shell;
  } else {
    const auto account = fenko::look_up_user(target);
    if (!account) fenko::fail("user '{}' not found", target);
    // The current shell is both the default shown in the prompt and the value kept when the answer
    // is empty. A kept shell must pass the list test as well, so pressing return can still end in
    // a refusal.
    shell = fenko::utf8_lossy(account->shell);
    std::string answer = fenko::login_utils::ask(fmt::format("New shell [{}]: ", shell));
    if (!answer.empty()) shell = std::move(answer);
  }
  if (!fenko::login_utils::shell_listed(shell))
    fenko::fail("{} is not listed in {}", shell, fenko::login_utils::kShellsPath);

  // A busy lock gets its own message because trying again may help; other failures show the
  // error's own text.
  if (auto done = fenko::login_utils::passwd_rewrite(target, kShellField, shell); !done) {
    if (done.error().lock_busy)
      fenko::fail("cannot lock {}; try again later", fenko::login_utils::kPasswdPath);
    fenko::fail("{}", done.error().error);
  }
  fenko::out_str("Shell changed.\n");
}
