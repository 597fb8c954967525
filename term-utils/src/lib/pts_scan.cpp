/*
 * Finds terminals that may be written to, and the names of the sender and of the terminal behind a
 * descriptor.
 */
#include "term-utils/pts_scan.hpp"

#include <stdlib.h>
#include <unistd.h>

#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"

namespace fenko::term_utils {

std::vector<std::string> pts_candidates(const std::string& dir) {
  std::vector<std::string> candidates;
  auto names = list_directory(dir);
  // A directory that can't be listed gives no candidates, not an error.
  if (!names) return candidates;
  for (const std::string& name : *names)
    if (!name.ends_with("ptmx")) candidates.push_back(dir + "/" + name);
  return candidates;
}

std::string sender_name(std::string_view fallback) {
  const char* value = ::getenv("USER");
  if (value == nullptr || !is_utf8(value)) return std::string(fallback);
  const std::string user = value;
  if (user.empty()) return user;
  const uid_t caller = ::getuid();
  // USER is believed only if its account has the caller's real user ID, so an account sharing that
  // ID with another keeps its own name. Otherwise the name comes from the ID, and the fallback is
  // used when the ID has no account.
  if (const auto named = look_up_user(user); named && named->uid == caller) return user;
  if (const auto own = look_up_user_id(caller)) return own->name;
  return std::string(fallback);
}

std::optional<std::string> terminal_name(int fd) {
  char name[4096];
  // ttyname_r returns the error number itself, so any nonzero result means no name.
  if (::ttyname_r(fd, name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace fenko::term_utils
