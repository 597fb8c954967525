// The replacement expansion of the pattern renamer over fixed group spans.
#include "misc-utils/replacement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Replacement, Expands) {
  // Group 0 "abc", group 1 "a", group 2 took no part, group 3 "c" (named "last").
  const std::vector<std::optional<std::string_view>> groups = {"abc", "a", std::nullopt, "c"};
  const std::map<std::string, int> named = {{"last", 3}, {"none", 2}};
  struct Row {
    std::string replacement, expanded;
  };
  const std::vector<Row> rows = {
      {"plain", "plain"},
      {"", ""},
      {"$0", "abc"},
      {"$1", "a"},
      {"${1}x", "ax"},
      {"$1x", ""},
      {"$2", ""},
      {"$4", ""},
      {"$01", "a"},
      {"${99999999999999999999999}", ""},
      {"$last/${last}", "c/c"},
      {"$none|$nothing", "|"},
      {"$$", "$"},
      {"$$1", "$1"},
      {"$", "$"},
      {"a$", "a$"},
      {"$-", "$-"},
      {"${}", "${}"},
      {"${1", "${1"},
      {"${1}${", "a${"},
      {"${a b}", ""},
      {"$é", "$é"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fenko::misc_utils::expand_replacement(row.replacement, groups, named), row.expanded)
        << row.replacement;
  }
}

}  // namespace
