// /etc/passwd text of any content, as the login reports name user IDs and as
// the account listing reads its lines, checked against a model of the rule
// written here: its own line and field splitters and its own user ID grammar.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/passwd_lines.hpp"

namespace {

// Each "\n" ends a line, and one "\r" just before it goes with it; what
// follows the last "\n", when anything does, is a last line kept whole.
std::vector<std::string> model_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      line.push_back(text[i]);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields between the colons, none dropped.
std::vector<std::string> model_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ':')
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  return fields;
}

// At most one "+", then one or more ASCII digits, the value below 2^32.
std::optional<std::uint32_t> model_uid(const std::string& text) {
  std::size_t i = text.starts_with('+') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(input)) return 0;  // the file is read as text
  const std::vector<std::string> lines = model_lines(input);

  // The first line of an ID with three fields or more names it.
  std::unordered_map<std::uint32_t, std::string> expected;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = model_fields(line);
    if (fields.size() < 3) continue;
    if (const auto uid = model_uid(fields[2])) expected.try_emplace(*uid, fields[0]);
  }
  FUZZ_CHECK(fenko::login_utils::passwd_names(input) == expected);
  // A line put in front names its ID.
  const std::string first = "first:x:4242\n" + std::string(input);
  FUZZ_CHECK(fenko::login_utils::passwd_names(first).at(4242) == "first");

  // An account line has seven fields or more; a user ID that is not a number
  // is 0.
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = model_fields(line);
    const auto account = fenko::login_utils::parse_account_line(line);
    FUZZ_CHECK(account.has_value() == (fields.size() >= 7));
    if (!account) continue;
    FUZZ_CHECK(account->name == fields[0]);
    FUZZ_CHECK(account->uid == model_uid(fields[2]).value_or(0));
    FUZZ_CHECK(account->gid == fields[3]);
    FUZZ_CHECK(account->comment == fields[4]);
    FUZZ_CHECK(account->shell == fields[6]);
  }
  return 0;
}
