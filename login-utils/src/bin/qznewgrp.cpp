// newgrp: switches the process's group ID to the named or numbered group and
// replaces itself with a shell. A caller that is not root may only switch to
// a group it belongs to; no group password is ever asked for.
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"

namespace {

constexpr std::string_view kCommand = "newgrp";

struct Args {
  std::optional<std::string> group;
};

// The group to switch to, and the members its database entry lists.
struct Target {
  gid_t gid = 0;
  std::vector<std::string> members;
};

// Names first; then a number, whether or not a group has it.
std::optional<Target> resolve(const std::string& text) {
  if (const auto group = fenko::look_up_group(text)) return Target{group->gid, group->members};
  const auto number = fenko::parse_u32(text);
  if (!number) return std::nullopt;
  Target target{*number, {}};
  if (const auto group = fenko::look_up_group_id(*number)) target.members = group->members;
  return target;
}

std::vector<gid_t> supplementary_groups() {
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  const int got = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(got, 0)));
  return groups;
}

// Root may switch to any group; anyone else to its own real, supplementary or
// primary group, or to a group that lists its account as a member.
bool allowed(const Target& target) {
  const uid_t uid = ::getuid();
  if (uid == 0 || target.gid == ::getgid()) return true;
  const std::vector<gid_t> groups = supplementary_groups();
  if (std::ranges::find(groups, target.gid) != groups.end()) return true;
  const auto account = fenko::look_up_user_id(uid);
  if (!account) return false;
  return account->gid == target.gid ||
         std::ranges::find(target.members, account->name) != target.members.end();
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser(kCommand, "Log in to a new group")
      .operand(args.group, {.id = "group", .help = "Group name"})
      .parse(argc, argv);

  const std::string text = args.group ? *args.group : std::to_string(::getgid());
  const auto target = resolve(text);
  if (!target) fenko::fail("group '{}' does not exist", text);
  if (!allowed(*target)) fenko::fail("setgid: {}", fenko::Error::os(EPERM));
  if (::setgid(target->gid) != 0) fenko::fail("setgid: {}", fenko::Error::last_os());
  // A set-user-ID install hands the shell only the caller's own user ID.
  if (::setuid(::getuid()) != 0) fenko::fail("{}", fenko::Error::last_os());

  const std::vector<std::string> words = {fenko::default_shell()};
  fenko::fail("{}", fenko::exec_command(words));
}
