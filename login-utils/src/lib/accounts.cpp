#include "login-utils/accounts.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fenko::login {

std::optional<Account> look_up_user(const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  std::vector<char> buffer(1024);
  struct passwd record{};
  struct passwd* found = nullptr;
  for (;;) {
    const int rc = ::getpwnam_r(name.c_str(), &record, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == EINTR) continue;
    if (rc != 0 || found == nullptr) return std::nullopt;
    break;
  }
  return Account{
      .name = record.pw_name ? record.pw_name : "",
      .uid = record.pw_uid,
      .gid = record.pw_gid,
      .home = record.pw_dir ? record.pw_dir : "",
      .shell = record.pw_shell ? record.pw_shell : "",
  };
}

Result<void> identity_switch(const Account& account) {
  if (::initgroups(account.name.c_str(), account.gid) != 0) return os_error();
  if (::setgid(account.gid) != 0) return os_error();
  if (::setuid(account.uid) != 0) return os_error();
  return {};
}

bool root_check() {
  return ::geteuid() == 0;
}

}  // namespace fenko::login
