// The overstrike rule, case by case.
#include "text-utils/overstrike.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/text.hpp"
#include "text_models.hpp"

namespace {

TEST(Overstrike, Cases) {
  struct Case {
    std::string name, line, text, markers;
  };
  // The first character of a triple wins unless it is an underscore, so "x\by" shows "x". Only the
  // character right before the backspace takes part: "ab\bc" passes "a" through and resolves
  // "b\bc" to "b". In "x _\ba_\bb y" the markers are two blanks and two dashes, ending under the
  // "b" because nothing after it is underlined.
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
    fenko::text_utils::OverstrikeLine shown = fenko::text_utils::resolve_overstrikes(c.line, true);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.markers, c.markers);
    // Turning underlines off must change the markers alone; an underscore still gives way to the
    // other character.
    fenko::text_utils::OverstrikeLine plain = fenko::text_utils::resolve_overstrikes(c.line, false);
    EXPECT_EQ(plain.text, c.text);
    EXPECT_EQ(plain.markers, "");
  }
}

// The lines as written, the fast way for lines without a backspace included,
// against the plain model.
TEST(Overstrike, WrittenLinesSameAsTheModel) {
  // The start is fixed and not 0, so the sequence repeats from run to run and does not get stuck
  // at 0.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // These lines end in white space of one and of several bytes, with and without a backspace,
  // because the two ways through the function trim with different code and must agree.
  std::vector<std::string> lines = {"", "plain", "plain \t\u3000\u00a0", "_\ba b\b_ ", "ab\b", "\u2003"};
  for (int round = 0; round < 2000; ++round) {
    const std::string text = fenko::text_test::random_motion_text(next, next() % 40);
    // The function takes a single line, so the random text is split first. The views point into
    // `text`, which is gone after the round, hence the copies as strings.
    for (std::string_view line : fenko::lines_of(text)) lines.emplace_back(line);
  }
  for (const std::string& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line));
    for (const bool show : {true, false}) {
      // Earlier output must survive, since the function appends to a string that may already hold
      // other lines.
      std::string out = "before\n";
      fenko::text_utils::append_overstruck(line, show, out);
      // The comparison covers the marker line too, which may appear only when underlines are shown
      // and at least one character has one.
      ASSERT_EQ(out, "before\n" + fenko::text_test::model_colcrt_line(line, show));
    }
  }
}

}  // namespace
