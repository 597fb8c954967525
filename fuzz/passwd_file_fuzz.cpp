// The rewrite of one field of a user's lines in /etc/passwd, over any text.
// The first byte picks the field, then the user name and the new value, each
// ending at a "\n"; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/passwd_file.hpp"

namespace login = fenko::login_utils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty() || !fenko::is_utf8(input)) return 0;  // the file is read as text
  const int field = 1 + static_cast<unsigned char>(input[0]) % 7;
  input.remove_prefix(1);
  const std::size_t user_end = input.find('\n');
  if (user_end == std::string_view::npos) return 0;
  const std::string_view user = input.substr(0, user_end);
  input.remove_prefix(user_end + 1);
  const std::size_t value_end = input.find('\n');
  if (value_end == std::string_view::npos) return 0;
  const std::string_view value = input.substr(0, value_end);
  const std::string_view text = input.substr(value_end + 1);

  const std::vector<std::string_view> before = login::passwd_lines(text);
  bool owned = false;
  for (const std::string_view line : before) owned = owned || login::passwd_line_of(line, user);
  const auto result = login::replace_passwd_field(text, user, field, value);
  FUZZ_CHECK(result.has_value() == owned);
  if (!result) return 0;
  FUZZ_CHECK(result->ends_with('\n'));
  // A value or name that could split a line, or a "\r" that a cut line or a
  // new "\n" turns into a line ending, says nothing line by line.
  if (value.find_first_of(":\r") != std::string_view::npos || user.find(':') != std::string_view::npos ||
      text.find('\r') != std::string_view::npos)
    return 0;

  const std::vector<std::string_view> after = login::passwd_lines(*result);
  FUZZ_CHECK(after.size() == before.size());
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (!login::passwd_line_of(before[i], user)) {
      FUZZ_CHECK(after[i] == before[i]);
      continue;
    }
    const auto old_fields = login::passwd_fields(before[i]);
    const auto new_fields = login::passwd_fields(after[i]);
    FUZZ_CHECK(new_fields.size() == 7);
    for (std::size_t f = 0; f < 7 && f < new_fields.size(); ++f)
      FUZZ_CHECK(new_fields[f] == (static_cast<int>(f) + 1 == field ? value : old_fields[f]));
  }
  // Rewriting the result again with the same value changes nothing (a new
  // login name may have given the lines away).
  if (field != 1 || value == user) {
    const auto again = login::replace_passwd_field(*result, user, field, value);
    FUZZ_CHECK(again.has_value() && *again == *result);
  }
  return 0;
}
