#include "login-utils/password_hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"
#include "hashes.hpp"

namespace {

fenko::login::Secret secret(std::string_view text) {
  fenko::login::Secret s;
  for (char c : text) s.push_back(c);
  return s;
}

TEST(PasswordHash, ComparesTheHashOfThePassword) {
  for (const char* method : {"$6$", "$y$", "$5$"}) {
    SCOPED_TRACE(method);
    const std::string hash = login_fixture::make_hash("s3cret", method);
    EXPECT_TRUE(fenko::login::password_matches(secret("s3cret"), hash));
    EXPECT_FALSE(fenko::login::password_matches(secret("s3cre"), hash));
    EXPECT_FALSE(fenko::login::password_matches(secret("s3cret\r"), hash));
    EXPECT_FALSE(fenko::login::password_matches(secret(""), hash));
  }
}

TEST(PasswordHash, NoMatchWithoutAUsableSetting) {
  const std::string hash = login_fixture::make_hash("pw");
  struct Case {
    std::string name;
    std::string password;
    std::string hash;
  };
  const std::vector<Case> cases = {
      {"a hash disabled by a leading !", "pw", "!" + hash},
      {"a zero byte in the password", std::string("pw\0x", 4), hash},
      {"a zero byte in the hash", "pw", hash + std::string(1, '\0')},
      {"a setting the library refuses", "pw", "*"},
      {"an unknown method", "pw", "$99$abc$def"},
      {"a hash cut short", "pw", hash.substr(0, hash.size() - 1)},
      {"the hash with a byte more", "pw", hash + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(fenko::login::password_matches(secret(c.password), c.hash));
  }
}

TEST(PasswordHash, ShadowCheckRefusesWhatIsNotASetting) {
  fenko::testing::TempDir dir;
  const std::string file = dir.write(
      "shadow", "alice:" + login_fixture::make_hash("pw") + ":1::::::\nempty::1::::::\nlocked:!:1::::::\n");
  EXPECT_TRUE(fenko::login::shadow_check("alice", secret("pw"), file));
  EXPECT_FALSE(fenko::login::shadow_check("alice", secret("px"), file));
  EXPECT_FALSE(fenko::login::shadow_check("empty", secret(""), file));
  EXPECT_FALSE(fenko::login::shadow_check("locked", secret("!"), file));
  EXPECT_FALSE(fenko::login::shadow_check("nobody", secret("pw"), file));
  EXPECT_FALSE(fenko::login::shadow_check("alice", secret("pw"), dir.file("missing")));
}

TEST(Secret, HoldsBytesWithAFinalZeroAndGrows) {
  fenko::login::Secret s;
  EXPECT_STREQ(s.c_str(), "");
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    s.push_back(c);
    expected.push_back(c);
  }
  EXPECT_EQ(s.view(), expected);
  EXPECT_EQ(std::string_view(s.c_str()), expected);
  s.pop_back();
  expected.pop_back();
  EXPECT_EQ(std::string_view(s.c_str()), expected);
  fenko::login::Secret moved = std::move(s);
  EXPECT_EQ(moved.view(), expected);
  EXPECT_TRUE(s.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_STREQ(moved.c_str(), "");
}

}  // namespace
