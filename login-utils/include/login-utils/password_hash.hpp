// The comparison of a typed password with a stored hash: the one place that
// calls the password-hashing library, so that only the programs that check
// passwords link it.
#pragma once

#include <string>
#include <string_view>

#include "login-utils/secret.hpp"
#include "login-utils/shadow.hpp"

namespace fenko::login {

// True only when hashing the password with `hash` as the setting gives back
// exactly `hash`. False when either holds a zero byte or the hashing call
// gives no string. The hashing call's work area is wiped before returning.
bool password_matches(const Secret& password, std::string_view hash);

// The shadow check of login and su: the account's hash from the shadow file,
// read afresh; no hash, a locked one and an empty one all refuse.
bool shadow_check(std::string_view account, const Secret& password, const std::string& path = kShadowPath);

}  // namespace fenko::login
