/*
 * Switches the process to another account, settles which user a command is about and tests for
 * root.
 */
#include "login-utils/accounts.hpp"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>

#include "fenko/text.hpp"

namespace fenko::login_utils {

// The user ID goes last: once setuid() has given up root, the two group calls would be refused. A
// failure midway leaves earlier steps in force, so a caller must not carry on after an error.
Result<void> identity_switch(const Account& account) {
  if (::initgroups(account.name.c_str(), account.gid) != 0) return os_error();
  if (::setgid(account.gid) != 0) return os_error();
  if (::setuid(account.uid) != 0) return os_error();
  return {};
}

// A USER that is not UTF-8 counts as unset.
std::string target_user(const std::optional<std::string>& operand) {
  if (operand) return *operand;
  const char* user = std::getenv("USER");
  if (user != nullptr && is_utf8(user)) return user;
  return "root";
}

bool root_check() {
  return ::geteuid() == 0;
}

}  // namespace fenko::login_utils
