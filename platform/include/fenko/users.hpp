// The user and group database as the C library gives it: records copied out
// by name or by ID.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace fenko {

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

}  // namespace fenko
