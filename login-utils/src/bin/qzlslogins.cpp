// lslogins: the accounts of /etc/passwd, read directly as text, one row each.
#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "login-utils/passwd_lines.hpp"

namespace {

constexpr std::string_view kCommand = "lslogins";
// The first ID of the user accounts: 999 still counts as a system account, 1000 does not.
constexpr std::uint32_t kFirstUserId = 1000;

struct Args {
  bool system = false;
  bool user_accts = false;
  std::vector<std::string> login;
};

// The tests add up: an account has to match one of the operands, if there are any, and also pass
// each flag that is set. "lslogins -u root" therefore prints no row for an account root with ID 0,
// although it is named.
bool listed(const Args& args, const fenko::login_utils::AccountLine& account) {
  if (!args.login.empty()) {
    bool named = false;
    for (const std::string& login : args.login) named = named || login == account.name;
    if (!named) return false;
  }
  if (args.system && account.uid >= kFirstUserId) return false;
  if (args.user_accts && account.uid < kFirstUserId) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Display information about known users")
      .flag(args.system, {.id = "system", .short_name = 's', .help = "Show system accounts"})
      .flag(args.user_accts, {.id = "user_accts", .short_name = 'u', .help = "Show user accounts"})
      .operands(args.login, {.id = "login", .help = "User to display"})
      .parse(argc, argv);

  // The widths 6, 16, 6 and 20 have to stay the same as in the row output below, or the headings
  // no longer stand over their columns. The shell comes last and needs no padding.
  fenko::out("{} {} {} {} SHELL\n", fenko::pad_right("UID", 6), fenko::pad_right("USER", 16),
             fenko::pad_right("GID", 6), fenko::pad_right("GECOS", 20));
  const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(fenko::login_utils::kPasswdPath, O_RDONLY));
  fenko::LineReader reader(fd.get());
  while (true) {
    auto line = reader.next();
    // A line that is not UTF-8 is skipped; any other read error would come
    // back at every further attempt, so it ends the reading.
    if (!line && !line.error().is_os() && line.error().message == fenko::kInvalidUtf8) continue;
    // The line error skipped above never gets here, so an error at this point ends the program. A
    // result without text is the end of the file.
    const std::optional<std::string> text = fenko::or_fail(std::move(line));
    if (!text) break;
    const auto account = fenko::login_utils::parse_account_line(*text);
    // A line that does not parse as an account is passed over without a message, just like an
    // account the filters leave out.
    if (!account || !listed(args, *account)) continue;
    fenko::out("{} {} {} {} {}\n", fenko::pad_right(std::to_string(account->uid), 6),
               fenko::pad_right(account->name, 16), fenko::pad_right(account->gid, 6),
               fenko::pad_right(account->comment, 20), account->shell);
  }
}
