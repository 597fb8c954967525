// The shared expectations: path substitution and the exact-result check.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

// Checks the helpers that other tests use to put paths into expected texts and to compare a run
// with its expected result. Substitution reads the text once from left to right and never reads
// inserted text again, so a path may itself contain a marker. In a Case the arguments and both
// output texts are substituted, while the name stays as written. The result check is tested in
// both directions, by accepting a match and by catching the failures it reports.
TEST(WithPath, ReplacesEveryMarker) {
  struct Row {
    std::string text, path, want;
  };
  const std::vector<Row> rows = {
      {"@/disk", "/tmp/d", "/tmp/d/disk"}, {"a @ b @", "/x", "a /x b /x"},
      {"@@", "/a@b", "/a@b/a@b"},  // a marker inside the path stays as it is
      {"no marker", "/x", "no marker"},    {"@/disk", "", "@/disk"},  // no path: unchanged
  };
  for (const Row& row : rows) EXPECT_EQ(ft::with_path(row.text, row.path), row.want) << row.text;

  // The empty inner list has to survive, so that the rows keep their number and order.
  EXPECT_EQ(ft::with_path(std::vector<std::vector<std::string>>{{"-o", "@/f"}, {}}, "/t"),
            (std::vector<std::vector<std::string>>{{"-o", "/t/f"}, {}}));
  ft::Case c = ft::with_path(ft::Case{"name @", {"@"}, "out @\n", "err @\n", 3}, "/p");
  EXPECT_EQ(c.name, "name @");
  EXPECT_EQ(c.args, std::vector<std::string>{"/p"});
  EXPECT_EQ(c.out, "out /p\n");
  EXPECT_EQ(c.err, "err /p\n");
  EXPECT_EQ(c.status, 3);
}

TEST(WithPaths, ReplacesEachTokenOnceFromTheLeft) {
  // "@" comes last because it is a prefix of the other two. The value of "@dir" contains a token
  // itself, to show that it stays unreplaced.
  const ft::Tokens tokens = {{"@img", "/t/i"}, {"@dir", "/t/@img"}, {"@", "/t"}};
  struct Row {
    std::string text, want;
  };
  const std::vector<Row> rows = {
      {"@img @dir @", "/t/i /t/@img /t"},  // replaced text is not read again
      {"@im", "/tim"},                     // "@img" does not start here: "@" does
      {"none", "none"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ft::with_paths(row.text, tokens), row.want) << row.text;
  ft::Case c = ft::with_paths(ft::Case{"n @img", {"@img", "@dir"}, "o @\n", "e @img\n", 1}, tokens);
  EXPECT_EQ(c.name, "n @img");
  EXPECT_EQ(c.args, (std::vector<std::string>{"/t/i", "/t/@img"}));
  EXPECT_EQ(c.out, "o /t\n");
  EXPECT_EQ(c.err, "e /t/i\n");
}

TEST(ExpectResult, AcceptsAnExactRunAndRefusesOneKilledAtTheTimeLimit) {
  ft::RunResult done{.out = "o", .err = "e", .status = 0};
  ft::expect_result(done, "o", "e", 0);
  ft::RunResult killed = done;
  // Only the flag differs from the accepted run, so the failure must come from it, although output
  // and status match.
  killed.timed_out = true;
  // The macro catches the expected failure and passes only if its message contains the given text,
  // here the name of the field.
  EXPECT_NONFATAL_FAILURE(ft::expect_result(killed, "o", "e", 0), "timed_out");
  EXPECT_NONFATAL_FAILURE(ft::expect_result(done, "o", "", 0), "result.err");
}

TEST(SkipUnlessRoot, LeavesTheTestOnlyWithoutRoot) {
  skip_unless_root();
  // Reached only when the line above did not leave the test, so have_root() has to agree with it.
  EXPECT_TRUE(ft::have_root());
}

}  // namespace
