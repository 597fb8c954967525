/*
 * Looks up accounts and groups, by name or by number, in the system's user and group databases.
 * The four public functions differ in the C library call and the converter they pass to one shared
 * template, which owns the buffer, retries and decides when to give up. Results leave as copied
 * values. A missing entry and a failed look-up both come back as an empty optional, so a caller
 * can't tell them apart.
 */
#include "fenko/users.hpp"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

namespace fenko {

namespace {

// The records copied out before their buffer goes.
Account account_of(const struct passwd& record) {
  // A null field becomes an empty string, since a std::string must not be built from a null
  // pointer.
  return Account{
      .name = record.pw_name ? record.pw_name : "",
      .uid = record.pw_uid,
      .gid = record.pw_gid,
      .home = record.pw_dir ? record.pw_dir : "",
      .shell = record.pw_shell ? record.pw_shell : "",
      .gecos = record.pw_gecos ? record.pw_gecos : "",
  };
}

Group group_of(const struct group& record) {
  Group group{.name = record.gr_name ? record.gr_name : "", .gid = record.gr_gid, .members = {}};
  // The member list ends at a null pointer; a null list gives no members.
  for (char** member = record.gr_mem; member != nullptr && *member != nullptr; ++member)
    group.members.emplace_back(*member);
  return group;
}

// One reentrant look-up, its buffer grown while the C library asks for more:
// `call(record, buffer, size, found)` gives the look-up's error number, and
// `convert` copies the record out before the buffer goes.
template <typename Record, typename Call, typename Convert>
auto look_up(Call call, Convert convert) -> std::optional<decltype(convert(std::declval<const Record&>()))> {
  std::vector<char> buffer(1024);
  Record record{};
  Record* found = nullptr;
  for (;;) {
    const int rc = call(&record, buffer.data(), buffer.size(), &found);
    // Doubles from 1024 bytes up to 16 MiB; ERANGE at that size falls through to the failure
    // return.
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == EINTR) continue;
    // Zero with no record found means there is no such entry.
    if (rc != 0 || found == nullptr) return std::nullopt;
    // The record's strings point into the buffer, which dies on return.
    return convert(record);
  }
}

}  // namespace

std::optional<Account> look_up_user(const std::string& name) {
  // c_str() would end at an inner NUL, so "root\0x" would find root.
  if (name.find('\0') != std::string::npos) return std::nullopt;
  return look_up<struct passwd>([&](struct passwd* r, char* b, std::size_t n,
                                    struct passwd** f) { return ::getpwnam_r(name.c_str(), r, b, n, f); },
                                account_of);
}

std::optional<Account> look_up_user_id(uid_t uid) {
  return look_up<struct passwd>([&](struct passwd* r, char* b, std::size_t n,
                                    struct passwd** f) { return ::getpwuid_r(uid, r, b, n, f); },
                                account_of);
}

std::optional<Group> look_up_group(const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  return look_up<struct group>([&](struct group* r, char* b, std::size_t n,
                                   struct group** f) { return ::getgrnam_r(name.c_str(), r, b, n, f); },
                               group_of);
}

std::optional<Group> look_up_group_id(gid_t gid) {
  return look_up<struct group>([&](struct group* r, char* b, std::size_t n,
                                   struct group** f) { return ::getgrgid_r(gid, r, b, n, f); },
                               group_of);
}

}  // namespace fenko
