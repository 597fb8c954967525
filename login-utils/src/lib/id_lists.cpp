/*
 * Reads group IDs from two kinds of text, a comma-separated argument and the process status file,
 * and leaves out items that are not 32-bit numbers.
 */
#include "login-utils/id_lists.hpp"

#include "fenko/text.hpp"

namespace fenko::login_utils {

// Spaces around an item are allowed: "5, 7" gives 5 and 7.
std::vector<gid_t> parse_group_list(std::string_view text) {
  std::vector<gid_t> groups;
  for (;;) {
    const std::size_t comma = text.find(',');
    if (const auto id = parse_u32(trim(text.substr(0, comma)))) groups.push_back(*id);
    if (comma == std::string_view::npos) return groups;
    text.remove_prefix(comma + 1);
  }
}

// Only the first line that starts with the prefix counts: "Groups:" followed by "4 24" gives 4 and
// 24. Without such a line the list is empty.
std::vector<gid_t> parse_status_groups(std::string_view status_text) {
  constexpr std::string_view kPrefix = "Groups:";
  std::vector<gid_t> groups;
  for (const std::string_view line : lines_of(status_text)) {
    if (!line.starts_with(kPrefix)) continue;
    for (const std::string_view word : split_white(trim(line.substr(kPrefix.size()))))
      if (const auto id = parse_u32(word)) groups.push_back(*id);
    break;
  }
  return groups;
}

}  // namespace fenko::login_utils
