/*
 * Tests two parsers of group IDs: one for a comma-separated list, one for the "Groups:" line of a
 * process status text. In both, pieces that are not numbers are dropped and the rest kept in
 * order.
 */
#include "login-utils/id_lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string name;
  std::string text;
  std::vector<gid_t> groups;
};

TEST(IdLists, GroupOption) {
  // 4294967295 is the largest 32-bit value; one more is dropped, not wrapped to 0. White space
  // around a number is ignored, but "1 2" between commas is one piece and no number.
  const std::vector<Case> cases = {
      {"numbers", "10,20", {10, 20}},
      {"pieces that are not numbers are dropped", "10,abc,20", {10, 20}},
      {"blanks around the numbers", "10, 20 ,\t30", {10, 20, 30}},
      {"repeats and order kept", "5,3,5", {5, 3, 5}},
      {"empty pieces", ",,7,", {7}},
      {"empty text", "", {}},
      {"only non-numbers", "a,b", {}},
      {"plus sign", "+12", {12}},
      {"minus sign, blanks inside, hexadecimal", "-1,1 2,0x10", {}},
      {"largest and one past it", "4294967295,4294967296", {4294967295u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login_utils::parse_group_list(c.text), c.groups);
  }
}

TEST(IdLists, StatusGroupsLine) {
  // Here white space separates the numbers, so "1 x 2 -3" leaves 1 and 2. Only the first line that
  // starts with "Groups:" counts, and a blank or a letter before the word rules a line out.
  const std::vector<Case> cases = {
      {"groups", "Name:\tx\nGroups:\t4 24 1000 \nNgid:\t0\n", {4, 24, 1000}},
      {"empty line", "Name:\tx\nGroups:\t\nNgid:\t0\n", {}},
      {"no line", "Name:\tx\n", {}},
      {"first line only", "Groups:\t1\nGroups:\t2\n", {1}},
      {"CRLF and runs of white space", "Groups:  7\t\t8\r\n", {7, 8}},
      {"words that are not numbers dropped", "Groups: 1 x 2 -3\n", {1, 2}},
      {"last line without newline", "Uid:\t0\nGroups:\t9", {9}},
      {"prefix must start the line", " Groups: 1\nXGroups: 2\n", {}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login_utils::parse_status_groups(c.text), c.groups);
  }
}

}  // namespace
