// sulogin: for maintenance as root; asks for root's password and, when it is
// right, replaces itself with "/bin/sh". The end of input at the prompt ends
// it with status 0 and starts nothing.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "login-utils/accounts.hpp"
#include "login-utils/password_hash.hpp"
#include "login-utils/password_read.hpp"
#include "login-utils/shadow.hpp"

namespace {

constexpr std::string_view kCommand = "sulogin";
constexpr std::string_view kPrompt =
    "Give root password for maintenance\n"
    "(or press Control-D to continue): ";

struct Args {
  std::optional<std::uint64_t> timeout;
  bool force = false;
  std::optional<std::string> tty;
};

// Root's hash: none when the shadow file cannot be read, the search ends
// before a "root" line, or root's hash is locked. The empty hash is a hash.
std::optional<std::string> shadow_hash() {
  auto hash = fenko::login_utils::read_shadow_hash("root");
  if (hash && fenko::login_utils::classify_hash(*hash) == fenko::login_utils::HashClass::locked)
    return std::nullopt;
  return hash;
}

// An empty hash accepts every password.
bool verify_password(const fenko::login_utils::Secret& password, std::string_view hash) {
  return hash.empty() || fenko::login_utils::password_matches(password, hash);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Single-user login")
      .value(args.timeout,
             {.id = "timeout", .short_name = 't', .help = "Timeout in seconds to wait for password"})
      .flag(args.force,
            {.id = "force", .short_name = 'e', .help = "Force: don't check password if root's is empty"})
      .operand(args.tty, {.id = "tty", .help = "TTY device"})
      .parse(argc, argv);

  if (!fenko::login_utils::root_check()) fenko::fail("must be run as root");

  // The alarm's range ends at 4294967295 seconds; a longer time-out gets that.
  const auto seconds = static_cast<unsigned>(
      std::min<std::uint64_t>(args.timeout.value_or(0), std::numeric_limits<unsigned>::max()));
  fenko::login_utils::Secret password;
  if (fenko::login_utils::read_password(kPrompt, password, seconds) != fenko::login_utils::LineRead::line)
    fenko::exit(0);

  const auto hash = shadow_hash();
  if (!hash && !args.force) {
    password.clear();
    fenko::fail("root account is locked");
  }
  if (hash) {
    const bool ok = verify_password(password, *hash);
    password.clear();
    if (!ok) fenko::fail("Authentication failure");
  }
  password.clear();

  const std::vector<std::string> words{"/bin/sh"};
  fenko::fail("{}", fenko::exec_command(words));
}
