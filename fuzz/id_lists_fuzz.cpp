// The group lists of setpriv over any text: the option's comma-separated
// list, and the "Groups:" line of a status file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/id_lists.hpp"

namespace login = fenko::login_utils;

namespace {

std::string joined(const std::vector<gid_t>& ids, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += separator;
    text += std::to_string(ids[i]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(input)) return 0;  // both come in as text

  // Every number kept is one comma-separated piece; written back, the list
  // reads the same.
  const std::vector<gid_t> list = login::parse_group_list(input);
  std::size_t pieces = 1;
  for (const char c : input) pieces += c == ',' ? 1 : 0;
  FUZZ_CHECK(list.size() <= pieces);
  FUZZ_CHECK(login::parse_group_list(joined(list, ",")) == list);

  const std::vector<gid_t> groups = login::parse_status_groups(input);
  FUZZ_CHECK(groups.size() <= input.size() / 2 + 1);
  if (!groups.empty()) FUZZ_CHECK(input.find("Groups:") != std::string_view::npos);
  FUZZ_CHECK(login::parse_status_groups("Groups:\t" + joined(groups, " ") + "\n") == groups);
  // A line before it that does not begin with the prefix changes nothing.
  FUZZ_CHECK(login::parse_status_groups("Name:\tx\n" + std::string(input)) == groups);
  return 0;
}
