// The comparison of a typed password with a stored hash: the one place that
// calls the password-hashing library, so that only the programs that check
// passwords link it.
#pragma once

#include <string>
#include <string_view>

#include "login-utils/secret.hpp"
#include "login-utils/shadow.hpp"

namespace fenko::login_utils {

// The hashing call, in the shape of the library's crypt_rn: the hash in
// `data`, or null when the setting gives none. Tests pass one that counts.
using HashCall = char* (*)(const char* phrase, const char* setting, void* data, int size);
char* crypt_hash(const char* phrase, const char* setting, void* data, int size);

// True only when hashing the password with `hash` as the setting gives back
// exactly `hash`. False when either holds a zero byte or the hashing call
// gives no string. The hashing call's work area is wiped before returning.
bool password_matches(const Secret& password, std::string_view hash);

// The setting that a try without a usable hash of its own is hashed with, so
// that every try costs one completed hash whatever the account: the hash of
// the first line of the shadow file that is a setting the hashing call gives
// a string for (that account's method, cost and salt), else a setting of the
// library's preferred method from fixed bytes. Made once per run, before the
// first try; empty only when the library makes no setting at all.
struct DummySetting {
  std::string setting;
};
DummySetting dummy_setting(const std::string& path = kShadowPath, HashCall hash = crypt_hash);

// The shadow check of login and su: the account's hash from the shadow file,
// read afresh; no hash, a locked one and an empty one all refuse. A try whose
// comparison ends without a hashing call that gave a string (no such account,
// an unreadable file, a hash that is not a setting, a zero byte, a setting
// the library refuses) hashes the password with `dummy` and throws the result
// away, so that the time of a refusal tells nothing about the account.
bool shadow_check(std::string_view account, const Secret& password, const DummySetting& dummy,
                  const std::string& path = kShadowPath, HashCall hash = crypt_hash);

}  // namespace fenko::login_utils
