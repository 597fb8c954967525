// Accounts as the C library's user database gives them, the identity switch
// and the root check.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/error.hpp"

namespace fenko::login {

// The fields of a user record that the programs use, bytes as stored.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  std::string shell;
  std::string gecos;  // the finger information
};

// The fields of a group record that the programs use.
struct Group {
  std::string name;
  gid_t gid = 0;
  std::vector<std::string> members;
};

// The user database look-up by name (getpwnam_r, its buffer grown on ERANGE).
// No value when the look-up fails or finds nothing; a name holding a zero
// byte finds nothing.
std::optional<Account> look_up_user(const std::string& name);
// The same by user ID (getpwuid_r).
std::optional<Account> look_up_user_id(uid_t uid);

// The group database look-up by name (getgrnam_r) and by group ID
// (getgrgid_r); no value when the look-up fails or finds nothing.
std::optional<Group> look_up_group(const std::string& name);
std::optional<Group> look_up_group_id(gid_t gid);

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

}  // namespace fenko::login
