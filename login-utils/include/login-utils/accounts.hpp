// The identity switch, the account a command works on and the root check;
// the records themselves come from the platform (fenko/users.hpp).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "fenko/error.hpp"
#include "fenko/users.hpp"

namespace fenko::login_utils {

// Becomes the account: supplementary groups from the group database with the
// primary group (initgroups), then the group ID, then the user ID, in this
// order; the first step that fails is the error and the later ones are not
// tried.
Result<void> identity_switch(const Account& account);

// The account a command works on: the operand when given, else USER when it
// is set and UTF-8 (an empty value too), else "root". USER grants nothing:
// the root check stands apart.
std::string target_user(const std::optional<std::string>& operand);

// The root check: the effective user ID is 0.
bool root_check();

}  // namespace fenko::login_utils
