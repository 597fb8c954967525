// /etc/passwd read directly as text, as the login reports and the account
// listing read it: fields separated by ":", numbered from 1 (name, password,
// user ID, group ID, comment, home directory, shell).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fenko::login_utils {

inline constexpr const char* kPasswdPath = "/etc/passwd";

// User ID to name, from the lines of a text: a line with at least three
// fields whose third is an unsigned 32-bit decimal number (one "+" allowed)
// gives its first field, as it stands, to its user ID; the first such line of
// an ID wins.
std::unordered_map<std::uint32_t, std::string> passwd_names(std::string_view text);

// The name look-up of the last-login and failure reports: the file is read
// once, at the first look-up; a file that cannot be read or is not UTF-8
// names nobody. A user ID without a name is "uid" and the number.
class UserNames {
 public:
  explicit UserNames(std::string path = kPasswdPath) : path_(std::move(path)) {}
  std::string name(std::uint32_t uid);

 private:
  std::string path_;
  std::optional<std::unordered_map<std::uint32_t, std::string>> names_;
};

// One account line of the listing: at least seven fields (later ones
// ignored); the user ID is 0 when field 3 is not a number.
struct AccountLine {
  std::string name;
  std::uint32_t uid = 0;
  std::string gid;
  std::string comment;
  std::string shell;
};
// No value for a line of fewer than seven fields.
std::optional<AccountLine> parse_account_line(std::string_view line);

}  // namespace fenko::login_utils
