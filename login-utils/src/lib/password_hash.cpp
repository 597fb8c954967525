#include "login-utils/password_hash.hpp"

#include <crypt.h>
#include <string.h>

#include "fenko/text.hpp"

namespace fenko::login {

bool password_matches(const Secret& password, std::string_view hash) {
  if (password.view().find('\0') != std::string_view::npos) return false;
  if (hash.find('\0') != std::string_view::npos) return false;
  const std::string setting(hash);
  struct crypt_data work{};
  bool same = false;
  if (const char* hashed = ::crypt_rn(password.c_str(), setting.c_str(), &work, sizeof work)) {
    const std::string_view result(hashed);
    same = is_utf8(result) ? result == hash : utf8_lossy(result) == hash;
  }
  ::explicit_bzero(&work, sizeof work);
  return same;
}

bool shadow_check(std::string_view account, const Secret& password, const std::string& path) {
  const auto hash = read_shadow_hash(account, path);
  if (!hash || classify_hash(*hash) != HashClass::setting) return false;
  return password_matches(password, *hash);
}

}  // namespace fenko::login
