/*
 * Checks passwords against stored hashes by hashing the phrase again with the stored hash as the
 * setting. shadow_check looks up the account's hash and, where that gives no result, hashes with a
 * dummy setting, so that an unknown or locked account costs a hashing as well. The caller gets
 * that setting from dummy_setting beforehand and passes it in.
 */
#include "login-utils/password_hash.hpp"

#include <crypt.h>
#include <string.h>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {

namespace {

// no_string means the library refused the setting, which is not the same as a wrong password:
// shadow_check then turns to the dummy.
enum class Hashed { no_string, differs, same };

// Hashes `phrase` with `setting` and compares the result with `hash`; the
// work area, which holds the result, is wiped before returning.
Hashed hash_and_compare(const char* phrase, const std::string& setting, std::string_view hash,
                        HashCall call) {
  // The library wants this area zeroed before its first use.
  struct crypt_data work{};
  Hashed outcome = Hashed::no_string;
  if (const char* hashed = call(phrase, setting.c_str(), &work, sizeof work)) {
    const std::string_view result(hashed);
    const bool same = is_utf8(result) ? result == hash : utf8_lossy(result) == hash;
    outcome = same ? Hashed::same : Hashed::differs;
  }
  ::explicit_bzero(&work, sizeof work);
  return outcome;
}

// A hash with a NUL inside is turned down because c_str() would hand the library only the part
// before it.
bool usable_setting(std::string_view hash) {
  return classify_hash(hash) == HashClass::setting && hash.find('\0') == std::string_view::npos;
}

}  // namespace

char* crypt_hash(const char* phrase, const char* setting, void* data, int size) {
  return ::crypt_rn(phrase, setting, data, size);
}

bool password_matches(const Secret& password, std::string_view hash) {
  // The library stops at the first NUL, so "ab\0cd" would otherwise match the hash of "ab".
  if (password.view().find('\0') != std::string_view::npos) return false;
  if (hash.find('\0') != std::string_view::npos) return false;
  return hash_and_compare(password.c_str(), std::string(hash), hash, crypt_hash) == Hashed::same;
}

DummySetting dummy_setting(const std::string& path, HashCall hash) {
  if (const auto text = read_text_file(path)) {
    for (const std::string_view stored : shadow_hashes(*text)) {
      if (!usable_setting(stored)) continue;
      const std::string setting(stored);
      // Only whether the library accepts the setting counts here; the comparison with an empty
      // hash is ignored.
      if (hash_and_compare("", setting, {}, hash) != Hashed::no_string) return {setting};
    }
  }
  static constexpr char kFixedBytes[16] = {'f', 'e', 'n', 'k', 'o', '-', 'd', 'u',
                                           'm', 'm', 'y', '-', 's', 'a', 'l', 't'};
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // The null prefix and the count 0 leave method and cost to the library's defaults. The fixed
  // bytes serve as salt, so no random source is needed.
  if (::crypt_gensalt_rn(nullptr, 0, kFixedBytes, sizeof kFixedBytes, setting, sizeof setting) == nullptr)
    return {};
  return {setting};
}

bool shadow_check(std::string_view account, const Secret& password, const DummySetting& dummy,
                  const std::string& path, HashCall hash) {
  const auto stored = read_shadow_hash(account, path);
  Hashed outcome = Hashed::no_string;
  if (stored && usable_setting(*stored) && password.view().find('\0') == std::string_view::npos)
    outcome = hash_and_compare(password.c_str(), *stored, *stored, hash);
  // Reached for a missing, empty, locked or refused hash and for a password with a NUL. The result
  // is dropped and `outcome` stays no_string, so a match with the dummy cannot let anyone in.
  if (outcome == Hashed::no_string && !dummy.setting.empty())
    hash_and_compare(password.c_str(), dummy.setting, {}, hash);
  return outcome == Hashed::same;
}

}  // namespace fenko::login_utils
