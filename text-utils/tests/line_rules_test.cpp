// The line rules of rev, colrm and look, case by case.
#include "text-utils/line_rules.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LineRules, Reversed) {
  struct Case {
    std::string name, line, out;
  };
  const std::vector<Case> cases = {
      {"empty", "", "\n"},
      {"ASCII", "abc", "cba\n"},
      {"multi-byte characters keep their bytes", "a\u00e9\u20ac\U0001F600b", "b\U0001F600\u20ac\u00e9a\n"},
      {"blanks and tabs", " a\tb ", " b\ta \n"},
      {"combining mark goes before its base", "e\u0301x", "x\u0301e\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text already in `out` shows that the function appends: it resizes the string and fills
    // the new part from its end, and must stop short of the old bytes.
    std::string out = "kept|";
    fenko::text_utils::append_reversed(c.line, out);
    EXPECT_EQ(out, "kept|" + c.out);
  }
}

TEST(LineRules, Cut) {
  struct Case {
    std::string name;
    std::optional<std::uint64_t> first, last;
    std::string line, out;
  };
  const std::string line = "ab\u00e9d\u20acf";
  // A missing last column is stored as UINT64_MAX and tested before 1 is added to it. A given
  // UINT64_MAX is stored one lower, so adding 1 does not wrap and the search just runs to the end
  // of the line. Column 0 and column 1 both become index 0, so 0 to 1 removes a single character.
  const std::vector<Case> cases = {
      {"no operands", std::nullopt, std::nullopt, line, line + "\n"},
      {"from the third column on", 3, std::nullopt, line, "ab\n"},
      {"columns 2 to 4", 2, 4, line, "a\u20acf\n"},
      {"one column", 5, 5, line, "ab\u00e9df\n"},
      {"column 0 reads as the first", 0, 1, line, "b\u00e9d\u20acf\n"},
      {"last before first removes nothing", 4, 2, line, line + "\n"},
      {"past the end of the line", 9, 12, line, line + "\n"},
      {"last past the end", 5, 100, line, "ab\u00e9d\n"},
      {"the largest last column", 2, UINT64_MAX, line, "a\n"},
      {"empty line", 1, 2, "", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    fenko::text_utils::append_cut(c.line, fenko::text_utils::column_cut(c.first, c.last), out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(LineRules, Matches) {
  struct Case {
    std::string name, string;
    bool ignore_case;
    std::string out;
  };
  // The third line is not valid UTF-8 and must be passed over without ending the scan. The last
  // line has no line feed, yet it is handed on with one, as the others are.
  const std::string words = "apple\nApricot\n\xff\xfe\nap\napple pie\nAPEX\n\u0130stanbul\n\u212a\napricot";
  // With case ignored, both the string and the line are lowered for the comparison, but the
  // callback gets the line as it was read: "k" finds the kelvin sign and the output still holds
  // that sign.
  const std::vector<Case> cases = {
      {"prefix in file order, the invalid line skipped", "ap", false, "apple\nap\napple pie\napricot\n"},
      {"equal line matches, shorter not", "apple", false, "apple\napple pie\n"},
      {"longer than every line", "apple pies", false, ""},
      {"empty string matches every valid line", "", false,
       "apple\nApricot\nap\napple pie\nAPEX\n\u0130stanbul\n\u212a\napricot\n"},
      {"ignoring case", "AP", true, "apple\nApricot\nap\napple pie\nAPEX\napricot\n"},
      {"a capital that lowers to two characters", "\u0130s", true, "\u0130stanbul\n"},
      {"the kelvin sign lowers to k", "k", true, "\u212a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A scan uses up the descriptor's position, so each case gets a file of its own.
    const int fd = ::memfd_create("words", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, words.data(), words.size()), static_cast<ssize_t>(words.size()));
    // Writing left the position at the end, where the scan would find no lines.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    std::string out;
    EXPECT_TRUE(fenko::text_utils::for_each_match(fd, c.string, c.ignore_case,
                                                  [&out](const std::string& line) { out += line; }));
    EXPECT_EQ(out, c.out);
    ::close(fd);
  }
  // A read error other than invalid UTF-8 ends the scan.
  std::string out;
  // Reading from descriptor -1 fails with EBADF. Only the invalid UTF-8 error lets the loop go on,
  // and treating this one alike would repeat the failing read forever.
  const auto failed =
      fenko::text_utils::for_each_match(-1, "a", false, [&out](const std::string& line) { out += line; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EBADF);
}

}  // namespace
