#include "fenko/users.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Every system has the superuser and its group as ID 0; the names looked up
// here are ones no account database holds.
TEST(Users, TheSuperuserByNameAndById) {
  const auto by_name = fenko::look_up_user("root");
  ASSERT_TRUE(by_name.has_value());
  EXPECT_EQ(by_name->uid, 0u);
  EXPECT_FALSE(by_name->home.empty());

  const auto by_id = fenko::look_up_user_id(0);
  ASSERT_TRUE(by_id.has_value());
  EXPECT_EQ(by_id->name, by_name->name);
  EXPECT_EQ(by_id->gid, by_name->gid);
  EXPECT_EQ(by_id->home, by_name->home);
  EXPECT_EQ(by_id->shell, by_name->shell);
  EXPECT_EQ(by_id->gecos, by_name->gecos);
}

TEST(Users, TheGroupZeroByIdAndByItsName) {
  const auto by_id = fenko::look_up_group_id(0);
  ASSERT_TRUE(by_id.has_value());
  EXPECT_EQ(by_id->gid, 0u);
  const auto by_name = fenko::look_up_group(by_id->name);
  ASSERT_TRUE(by_name.has_value());
  EXPECT_EQ(by_name->gid, 0u);
  EXPECT_EQ(by_name->members, by_id->members);
}

TEST(Users, NamesThatFindNothing) {
  for (const std::string& name : {"qz-no-such-account"s, ""s, "root\0x"s, "\0root"s}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fenko::look_up_user(name).has_value());
    EXPECT_FALSE(fenko::look_up_group(name).has_value());
  }
}

TEST(Users, IdsThatFindNothing) {
  // The highest IDs short of the "no ID" value -1, which no database holds.
  EXPECT_FALSE(fenko::look_up_user_id(static_cast<uid_t>(-2)).has_value());
  EXPECT_FALSE(fenko::look_up_group_id(static_cast<gid_t>(-2)).has_value());
}

}  // namespace
