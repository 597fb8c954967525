// The overstrike rule, case by case.
#include "text-utils/overstrike.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Overstrike, Cases) {
  struct Case {
    std::string name, line, text, markers;
  };
  const std::vector<Case> cases = {
      {"no backspace, trailing blanks go", "plain text \t ", "plain text", ""},
      {"underscore first", "_\ba", "a", "-"},
      {"underscore last", "a\b_", "a", "-"},
      {"emboldened", "a\ba", "a", ""},
      {"second character dropped", "x\by", "x", ""},
      {"backspace after two characters", "ab\bc", "ab", ""},
      {"no overlap", "a\bb\bc", "a\bc", ""},
      {"backspace at the end kept", "ab\b", "ab\b", ""},
      {"backspace at the start kept", "\bab", "\bab", ""},
      {"two underscores", "_\b_", "_", "-"},
      {"underline in the middle", "x _\ba_\bb y", "x ab y", "  --"},
      {"tab kept, trailing tabs removed", "a\tb\t\t", "a\tb", ""},
      {"multi-byte characters", "_\b\u20ac\u00e9\b_", "\u20ac\u00e9", "--"},
      {"trailing no-break space removed", "a\u00a0", "a", ""},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::text::OverstrikeLine shown = fenko::text::resolve_overstrikes(c.line, true);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.markers, c.markers);
    fenko::text::OverstrikeLine plain = fenko::text::resolve_overstrikes(c.line, false);
    EXPECT_EQ(plain.text, c.text);
    EXPECT_EQ(plain.markers, "");
  }
}

}  // namespace
