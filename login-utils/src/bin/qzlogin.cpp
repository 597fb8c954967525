// login: asks for a login name when none is given, checks the password
// against the shadow file up to three times, takes on the account's identity
// and replaces itself with the account's login shell.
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

namespace {

constexpr std::string_view kCommand = "login";
constexpr int kTries = 3;

struct Args {
  bool preserve_env = false;
  bool skip_auth = false;
  std::optional<std::string> host;
  std::optional<std::string> username;
};

// The name typed after the "login: " prompt, white space removed at both ends;
// empty after a read error or at the end of input.
std::string ask_login_name() {
  fenko::out_str("login: ");
  fenko::flush_stdout();  // a failure is ignored: the login goes on
  fenko::login_utils::Secret line;
  if (fenko::login_utils::read_line(STDIN_FILENO, line) != fenko::login_utils::LineRead::line) return {};
  return std::string(fenko::trim(line.view()));
}

// Up to three tries of the password; the shadow file is read afresh for each.
bool authenticate(const std::string& name) {
  const fenko::login_utils::DummySetting dummy = fenko::login_utils::dummy_setting();
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    fenko::login_utils::Secret password;
    if (fenko::login_utils::read_password("Password: ", password) != fenko::login_utils::LineRead::line)
      password.clear();
    const bool ok = fenko::login_utils::shadow_check(name, password, dummy);
    password.clear();
    if (ok) return true;
    fenko::err_str("Login incorrect\n");
  }
  fenko::err_str("Maximum number of tries exceeded\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args args;
  fenko::cli::Parser(kCommand, "Begin session on the system", /*h_is_help=*/false)
      .flag(args.preserve_env, {.id = "preserve_env",
                                .short_name = 'p',
                                .long_name = fenko::cli::kNone,
                                .help = "Don't reset environment"})
      .flag(args.skip_auth, {.id = "skip_auth",
                             .short_name = 'f',
                             .long_name = fenko::cli::kNone,
                             .help = "Skip password check (trusted callers only)"})
      .value(args.host, {.id = "host",
                         .short_name = 'h',
                         .long_name = fenko::cli::kNone,
                         .help = "Hostname for remote login"})
      .operand(args.username, {.id = "username", .help = "Username"})
      .parse(argc, argv);
  const bool caller_is_root = ::getuid() == 0;

  const std::string name = args.username ? *args.username : ask_login_name();
  if (!(args.skip_auth && caller_is_root) && !authenticate(name)) fenko::exit(1);

  const auto account = fenko::look_up_user(name);
  if (!account) {
    fenko::err_str("Login incorrect\n");
    fenko::exit(1);
  }
  fenko::or_fail(fenko::login_utils::identity_switch(*account));

  if (!args.preserve_env) {
    ::setenv("HOME", account->home.c_str(), 1);
    ::setenv("SHELL", fenko::utf8_lossy(account->shell).c_str(), 1);
    ::setenv("USER", account->name.c_str(), 1);
    ::setenv("LOGNAME", account->name.c_str(), 1);
  }
  const std::vector<std::string> words{account->shell, "-l"};
  fenko::fail("{}", fenko::exec_command(words));
}
