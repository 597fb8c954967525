// The account's password hash in /etc/shadow, read by the programs that check
// passwords themselves (login, su, sulogin), never through the C library's
// shadow database.
//
// The file is read whole as UTF-8 text. Lines end at "\n" (a "\r" right before
// it goes with it); a last line without "\n" is still a line, and a "\n" at the
// very end starts no further line. A line is split at ":": the first field is
// the login name, the second (up to the next ":" or the end of the line) the
// hash; the other fields are not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::login_utils {

inline constexpr const char* kShadowPath = "/etc/shadow";

// What a stored hash means: "" is empty; exactly "!", "*" or "!!" is locked;
// anything else (a hash merely beginning with "!" too) is a setting for the
// hashing call.
enum class HashClass { empty, locked, setting };
HashClass classify_hash(std::string_view hash);

// The search for an account's hash in the file's text: lines in order; a line
// without ":" (an empty line too) ends the search with no hash; the first line
// whose name equals `account` byte for byte decides.
std::optional<std::string_view> find_shadow_hash(std::string_view text, std::string_view account);

// The hashes of every line that holds a ":", in the file's order; lines
// without one hold no hash and are passed over.
std::vector<std::string_view> shadow_hashes(std::string_view text);

// The same search over the file itself; no hash when it cannot be read or is
// not UTF-8.
std::optional<std::string> read_shadow_hash(std::string_view account, const std::string& path = kShadowPath);

}  // namespace fenko::login_utils
