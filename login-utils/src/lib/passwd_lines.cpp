/*
 * Reads account lines for display and lookup: a map from user ID to name, and single lines split
 * into their parts. Both go through fields_of, whose views point into the caller's text, so what
 * is kept is copied into strings. UserNames reads its file at the first lookup and answers later
 * ones from memory.
 */
#include "login-utils/passwd_lines.hpp"

#include <vector>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {
namespace {

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t colon = line.find(':');
    fields.push_back(line.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    line.remove_prefix(colon + 1);
  }
}

}  // namespace

std::unordered_map<std::uint32_t, std::string> passwd_names(std::string_view text) {
  std::unordered_map<std::uint32_t, std::string> names;
  for (const std::string_view line : lines_of(text)) {
    const auto fields = fields_of(line);
    if (fields.size() < 3) continue;
    const auto uid = parse_u32(fields[2]);
    // try_emplace leaves an existing entry alone, so of two accounts sharing an ID the first in
    // the file gives the name.
    if (uid) names.try_emplace(*uid, fields[0]);
  }
  return names;
}

std::string UserNames::name(std::uint32_t uid) {
  if (!names_) {
    const auto text = read_text_file(path_);
    // A file that cannot be read is remembered as an empty map: it is not tried again, and ID 1000
    // comes out as "uid1000".
    names_ = text ? passwd_names(*text) : std::unordered_map<std::uint32_t, std::string>{};
  }
  const auto found = names_->find(uid);
  return found != names_->end() ? found->second : "uid" + std::to_string(uid);
}

std::optional<AccountLine> parse_account_line(std::string_view line) {
  const auto fields = fields_of(line);
  // The shell is fields[6], so seven fields are the least that can be indexed.
  if (fields.size() < 7) return std::nullopt;
  return AccountLine{.name = std::string(fields[0]),
                     .uid = parse_u32(fields[2]).value_or(0),
                     .gid = std::string(fields[3]),
                     .comment = std::string(fields[4]),
                     .shell = std::string(fields[6])};
}

}  // namespace fenko::login_utils
