// chfn: replaces the finger information (field 5 of /etc/passwd) of one
// account, from options or by asking for each item; for root only.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"
#include "login-utils/accounts.hpp"
#include "login-utils/finger.hpp"
#include "login-utils/passwd_file.hpp"
#include "login-utils/prompt.hpp"

namespace {

// Changes up to four comma-level items of one account's comment field and hands the joined result
// to passwd_rewrite. The present items come from the account look-up; the options or the answers
// to prompts then replace some of them in memory. Items supplied in this run are checked before
// the rewrite, so a refused value leaves the file untouched. Each failed step ends the run through
// fail, which lets later code use the account without testing it again.
constexpr std::string_view kCommand = "chfn";
constexpr int kFingerField = 5;
// The position in this list is also the index into parts and given in main: index 2 is the work
// phone in all of them, so a new order here needs the same order there.
constexpr std::array<std::string_view, 4> kLabels = {"Full Name", "Room Number", "Work Phone", "Home Phone"};

struct Args {
  std::optional<std::string> full_name;
  std::optional<std::string> room;
  std::optional<std::string> work_phone;
  std::optional<std::string> home_phone;
  std::optional<std::string> user;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Change user finger information", /*h_is_help=*/false)
      .value(args.full_name, {.id = "full_name", .short_name = 'f', .help = "Full name"})
      .value(args.room, {.id = "room", .short_name = 'r', .help = "Room number"})
      .value(args.work_phone, {.id = "work_phone", .short_name = 'w', .help = "Work phone"})
      .value(args.home_phone, {.id = "home_phone", .short_name = 'h', .help = "Home phone"})
      .operand(args.user, {.id = "user", .help = "User to modify"})
      .parse(argc, argv);

  const std::string target = fenko::login_utils::target_user(args.user);
  // The privilege test comes before the look-up, so this refusal does not depend on what the
  // look-up would find.
  if (!fenko::login_utils::root_check()) fenko::fail("you may not change the finger info for '{}'", target);
  const auto account = fenko::look_up_user(target);
  if (!account) fenko::fail("user '{}' not found", target);
  std::vector<std::string> parts = fenko::login_utils::finger::split(fenko::utf8_lossy(account->gecos));

  // What the caller supplied, by item, to be checked before anything changes.
  std::array<std::optional<std::string>, 4> given = {args.full_name, args.room, args.work_phone,
                                                     args.home_phone};
  // An option present with an empty value still counts, so it blanks its item and no question is
  // asked.
  const bool direct = args.full_name || args.room || args.work_phone || args.home_phone;
  if (direct) {
    // The list only grows here, so a fifth item survives. From the single item "Ann", a work phone
    // of 555 gives "Ann", "", "555", "".
    if (parts.size() < kLabels.size()) parts.resize(kLabels.size());
    for (std::size_t i = 0; i < kLabels.size(); ++i)
      if (given[i]) parts[i] = *given[i];
  } else {
    // Exactly four items are written back: any after the fourth are dropped.
    parts.resize(kLabels.size());
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
      std::string answer = fenko::login_utils::ask(fmt::format("{} [{}]: ", kLabels[i], parts[i]));
      // An empty answer, which the end of input gives too, keeps the old item and leaves given
      // unset, so the old text is not checked below.
      if (!answer.empty()) {
        parts[i] = answer;
        given[i] = std::move(answer);
      }
    }
  }
  for (std::size_t i = 0; i < kLabels.size(); ++i)
    if (given[i] && !fenko::login_utils::finger::acceptable(*given[i]))
      fenko::fail("{} must not contain ':', ',' or control characters", kLabels[i]);

  if (auto done =
          fenko::login_utils::passwd_rewrite(target, kFingerField, fenko::login_utils::finger::join(parts));
      !done) {
    if (done.error().lock_busy)
      fenko::fail("cannot lock {}; try again later", fenko::login_utils::kPasswdPath);
    fenko::fail("{}", done.error().error);
  }
  fenko::out_str("Finger information changed.\n");
}
