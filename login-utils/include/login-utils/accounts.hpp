// Accounts as the C library's user database gives them, the identity switch
// and the root check.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "fenko/error.hpp"

namespace fenko::login {

// The fields of a user record that the programs use, bytes as stored.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  std::string shell;
};

// The user database look-up by name (getpwnam_r, its buffer grown on ERANGE).
// No value when the look-up fails or finds nothing; a name holding a zero
// byte finds nothing.
std::optional<Account> look_up_user(const std::string& name);

// Becomes the account: supplementary groups from the group database with the
// primary group (initgroups), then the group ID, then the user ID, in this
// order; the first step that fails is the error and the later ones are not
// tried.
Result<void> identity_switch(const Account& account);

// The root check: the effective user ID is 0.
bool root_check();

}  // namespace fenko::login
