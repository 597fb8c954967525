// /etc/passwd text of any content, as the login reports name user IDs and as
// the account listing reads its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/passwd_lines.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(input)) return 0;  // the file is read as text

  const auto names = fenko::login_utils::passwd_names(input);
  for (const auto& [uid, name] : names) {
    FUZZ_CHECK(name.find(':') == std::string::npos && name.find('\n') == std::string::npos);
    // The line that gave the name starts with it and holds the ID.
    FUZZ_CHECK(input.find(name + ":") != std::string_view::npos);
  }
  // A line put in front names its ID.
  const std::string first = "first:x:4242\n" + std::string(input);
  FUZZ_CHECK(fenko::login_utils::passwd_names(first).at(4242) == "first");

  for (const std::string_view line : fenko::lines_of(input)) {
    const auto account = fenko::login_utils::parse_account_line(line);
    FUZZ_CHECK(account.has_value() == (std::count(line.begin(), line.end(), ':') >= 6));
    if (!account) continue;
    FUZZ_CHECK(line.starts_with(account->name + ":"));
    for (const std::string* field : {&account->name, &account->gid, &account->comment, &account->shell})
      FUZZ_CHECK(field->find(':') == std::string::npos);
    std::string_view rest = line;
    for (int i = 0; i < 2; ++i) rest.remove_prefix(rest.find(':') + 1);
    FUZZ_CHECK(account->uid == fenko::parse_u32(rest.substr(0, rest.find(':'))).value_or(0));
  }
  return 0;
}
