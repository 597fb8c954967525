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
#include "login-utils/passwd_file.hpp"
#include "login-utils/prompt.hpp"

namespace {

constexpr std::string_view kCommand = "chfn";
constexpr int kFingerField = 5;
constexpr std::array<std::string_view, 4> kLabels = {"Full Name", "Room Number", "Work Phone", "Home Phone"};

struct Args {
  std::optional<std::string> full_name;
  std::optional<std::string> room;
  std::optional<std::string> work_phone;
  std::optional<std::string> home_phone;
  std::optional<std::string> user;
};

std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t comma = text.find(',');
    parts.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::string join_commas(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += ',';
    joined += parts[i];
  }
  return joined;
}

// A value the caller gave may not break the field apart or hide anything.
bool acceptable(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ':' || c == ',' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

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
  if (!fenko::login_utils::root_check()) fenko::fail("you may not change the finger info for '{}'", target);
  const auto account = fenko::look_up_user(target);
  if (!account) fenko::fail("user '{}' not found", target);
  std::vector<std::string> parts = split_commas(fenko::utf8_lossy(account->gecos));

  // What the caller supplied, by item, to be checked before anything changes.
  std::array<std::optional<std::string>, 4> given = {args.full_name, args.room, args.work_phone,
                                                     args.home_phone};
  const bool direct = args.full_name || args.room || args.work_phone || args.home_phone;
  if (direct) {
    if (parts.size() < kLabels.size()) parts.resize(kLabels.size());
    for (std::size_t i = 0; i < kLabels.size(); ++i)
      if (given[i]) parts[i] = *given[i];
  } else {
    // Exactly four items are written back: any after the fourth are dropped.
    parts.resize(kLabels.size());
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
      std::string answer = fenko::login_utils::ask(fmt::format("{} [{}]: ", kLabels[i], parts[i]));
      if (!answer.empty()) {
        parts[i] = answer;
        given[i] = std::move(answer);
      }
    }
  }
  for (std::size_t i = 0; i < kLabels.size(); ++i)
    if (given[i] && !acceptable(*given[i]))
      fenko::fail("{} must not contain ':', ',' or control characters", kLabels[i]);

  if (auto done = fenko::login_utils::passwd_rewrite(target, kFingerField, join_commas(parts)); !done) {
    if (done.error().lock_busy)
      fenko::fail("cannot lock {}; try again later", fenko::login_utils::kPasswdPath);
    fenko::fail("{}", done.error().error);
  }
  fenko::out_str("Finger information changed.\n");
}
