/*
 * Tests the comma-separated items of an account's comment field: splitting, joining and which
 * values may go into an item. The split cases also run backwards, so join must give the original
 * field again.
 */
#include "login-utils/finger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace finger = fenko::login_utils::finger;

TEST(Finger, SplitKeepsEveryItem) {
  struct Case {
    std::string field;
    std::vector<std::string> items;
  };
  // A field with n commas gives n + 1 items, so "a,,b," gives four and an empty field gives one
  // empty item. Six items stay six, and bytes that are not UTF-8 pass through.
  const std::vector<Case> cases = {
      {"", {""}},
      {"Alice", {"Alice"}},
      {"Alice Liddell,12,555-1234,555-9876", {"Alice Liddell", "12", "555-1234", "555-9876"}},
      {"a,,b,", {"a", "", "b", ""}},
      {",", {"", ""}},
      {"a,b,c,d,e,f", {"a", "b", "c", "d", "e", "f"}},
      {"caf\xC3\xA9,\xFF", {"caf\xC3\xA9", "\xFF"}},
      {" a , b ", {" a ", " b "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(finger::split(c.field), c.items);
    EXPECT_EQ(finger::join(c.items), c.field);
  }
}

TEST(Finger, JoinPutsOneCommaBetweenItems) {
  // No items and one empty item both join to an empty text, so join cannot be undone in every
  // case.
  EXPECT_EQ(finger::join({}), "");
  EXPECT_EQ(finger::join({"", "", "", ""}), ",,,");
  EXPECT_EQ(finger::join({"Bob", "", "1"}), "Bob,,1");
}

TEST(Finger, AcceptableValues) {
  struct Case {
    std::string value;
    bool acceptable;
  };
  // The length 8 keeps the NUL and what follows it in the string. \x1F is the last control
  // character before the space, which is accepted, and \x7F is the one after "~".
  const std::vector<Case> cases = {
      {"", true},
      {"Alice Liddell", true},
      {"caf\xC3\xA9 \xFF", true},
      {"~!@#$%^&*()-_=+[]{};'\"<>./?\\|", true},
      {"a:b", false},
      {"a,b", false},
      {"tab\there", false},
      {"new\nline", false},
      {std::string("nul\0byte", 8), false},
      {"\x1F", false},
      {"\x7F", false},
      {" ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(finger::acceptable(c.value), c.acceptable);
  }
}

}  // namespace
