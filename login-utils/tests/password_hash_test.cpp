/*
 * Checks password comparison against crypt hashes, the lookup in a shadow file, and the Secret
 * buffer that holds typed passwords. dummy_setting picks a setting from the file beforehand, and
 * shadow_check hashes with it when the account offers no usable one. The tests pass counting_hash
 * as the hashing function to see that each try completes exactly one hash. They take g_hashes back
 * to 0 before each measured call.
 */
#include "login-utils/password_hash.hpp"

#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"
#include "hashes.hpp"
#include "shadow_rows.hpp"

namespace {

// Secret is filled a byte at a time, so zero bytes in the text are kept.
fenko::login_utils::Secret secret(std::string_view text) {
  fenko::login_utils::Secret s;
  for (char c : text) s.push_back(c);
  return s;
}

TEST(PasswordHash, ComparesTheHashOfThePassword) {
  // These are the crypt prefixes of SHA-512, yescrypt and SHA-256. The near misses show that a
  // missing last letter and a trailing carriage return both count as a different password.
  for (const char* method : {"$6$", "$y$", "$5$"}) {
    SCOPED_TRACE(method);
    const std::string hash = login_fixture::make_hash("s3cret", method);
    EXPECT_TRUE(fenko::login_utils::password_matches(secret("s3cret"), hash));
    EXPECT_FALSE(fenko::login_utils::password_matches(secret("s3cre"), hash));
    EXPECT_FALSE(fenko::login_utils::password_matches(secret("s3cret\r"), hash));
    EXPECT_FALSE(fenko::login_utils::password_matches(secret(""), hash));
  }
}

TEST(PasswordHash, NoMatchWithoutAUsableSetting) {
  const std::string hash = login_fixture::make_hash("pw");
  struct Case {
    std::string name;
    std::string password;
    std::string hash;
  };
  // crypt takes C strings, so a password "pw\0x" would be hashed as "pw" and match unless the zero
  // byte is refused first. The shortened and lengthened hashes keep their salt and can still serve
  // as settings, so only a comparison over the full length tells them apart.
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
    EXPECT_FALSE(fenko::login_utils::password_matches(secret(c.password), c.hash));
  }
}

// An empty hash field does not admit an empty password, and typing "!" does not match a field that
// holds "!". An unknown user and a missing file give the same plain refusal.
TEST(PasswordHash, ShadowCheckRefusesWhatIsNotASetting) {
  fenko::testing::TempDir dir;
  const std::string file = dir.write(
      "shadow", "alice:" + login_fixture::make_hash("pw") + ":1::::::\nempty::1::::::\nlocked:!:1::::::\n");
  const fenko::login_utils::DummySetting dummy = fenko::login_utils::dummy_setting(file);
  EXPECT_TRUE(fenko::login_utils::shadow_check("alice", secret("pw"), dummy, file));
  EXPECT_FALSE(fenko::login_utils::shadow_check("alice", secret("px"), dummy, file));
  EXPECT_FALSE(fenko::login_utils::shadow_check("empty", secret(""), dummy, file));
  EXPECT_FALSE(fenko::login_utils::shadow_check("locked", secret("!"), dummy, file));
  EXPECT_FALSE(fenko::login_utils::shadow_check("nobody", secret("pw"), dummy, file));
  EXPECT_FALSE(fenko::login_utils::shadow_check("alice", secret("pw"), dummy, dir.file("missing")));
}

// Hashing calls that gave a string, counted by the hook the check is given.
int g_hashes = 0;

// A null result means the library refused the setting and is not counted. A refused setting
// followed by the dummy therefore still counts as one hash.
char* counting_hash(const char* phrase, const char* setting, void* data, int size) {
  char* hashed = fenko::login_utils::crypt_hash(phrase, setting, data, size);
  if (hashed != nullptr) ++g_hashes;
  return hashed;
}

// The shadow file of a row: "<directory>" makes one that cannot be read.
std::string shadow_file(fenko::testing::TempDir& dir, const login_fixture::ShadowRow& row,
                        const std::string& hash) {
  // Opening a directory for reading works but reading from it fails, which gives an unreadable
  // file even when the test runs as root, whom mode bits would not stop.
  if (row.shadow != "<directory>") return dir.write("shadow", login_fixture::expand_hash(row.shadow, hash));
  ::mkdir(dir.file("shadow").c_str(), 0755);
  return dir.file("shadow");
}

// Every try costs one completed hash, whatever the account: the time of a
// refusal tells nothing the messages hide.
TEST(PasswordHash, OneCompletedHashPerTryWhateverTheAccount) {
  const std::string hash = login_fixture::make_hash("pw");
  // The shared rows are extended with three refusals where the stored hash or the password cannot
  // be handed to the library as it stands.
  std::vector<login_fixture::ShadowRow> rows = login_fixture::shadow_rows();
  rows.push_back({"a password holding a zero byte", "root:{H}:1\n", std::string("pw\0x", 4), false, {}});
  rows.push_back({"a zero byte in the hash", std::string("root:{H}\0:1\n", 13), "pw", false, {}});
  rows.push_back({"an unknown method", "root:$99$abc$def:1\n", "pw", false, {}});
  for (const login_fixture::ShadowRow& row : rows) {
    SCOPED_TRACE(row.name);
    fenko::testing::TempDir dir;
    const std::string file = shadow_file(dir, row, hash);
    g_hashes = 0;
    const fenko::login_utils::DummySetting dummy = fenko::login_utils::dummy_setting(file, counting_hash);
    // Preparing the dummy may cost a hash of its own. It happens once, before any try, and is kept
    // out of the count for the tries.
    EXPECT_LE(g_hashes, 1);
    ASSERT_FALSE(dummy.setting.empty());
    // Repeating the try shows that the cost stays at one and that no try leaves something behind
    // that makes the next one cheaper.
    for (int attempt = 1; attempt <= 3; ++attempt) {
      g_hashes = 0;
      EXPECT_EQ(fenko::login_utils::shadow_check("root", secret(row.typed), dummy, file, counting_hash),
                row.accepted);
      EXPECT_EQ(g_hashes, 1) << "try " << attempt;
    }
  }
}

TEST(PasswordHash, DummySettingIsTheFirstUsableHashOfTheFile) {
  const std::string first = login_fixture::make_hash("a");
  const std::string second = login_fixture::make_hash("b", "$5$");
  struct Case {
    std::string name;
    std::string shadow;
    std::string dummy;  // "" for the library's preferred method
  };
  // The first field that works as a setting is taken whole, as the complete hash. Text that is not
  // UTF-8 rejects the entire file, so the good hash in its first line is not used either.
  const std::vector<Case> cases = {
      {"the first line", "root:" + first + ":1\nbob:" + second + ":1\n", first},
      {"lines without a setting passed over",
       "root:!:1\nnocolon\n\ndaemon:*:1\nnobody::1\nx:!" + first + ":1\nbob:" + second + ":1\n", second},
      {"a setting the library refuses passed over", "root:$99$abc$def:1\nbob:" + second + ":1\n", second},
      {"a zero byte passed over", "root:" + first + std::string(1, '\0') + ":1\nbob:" + second + ":1\n",
       second},
      {"CRLF lines", "root:!:1\r\nbob:" + second + "\r\n", second},
      {"no usable hash", "root:!:1\nbob:*:1\n", ""},
      {"not UTF-8", "root:" + first + ":1\nx:\xff:1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    const std::string dummy = fenko::login_utils::dummy_setting(dir.write("shadow", c.shadow)).setting;
    if (c.dummy.empty()) {
      EXPECT_TRUE(dummy.starts_with(::crypt_preferred_method())) << dummy;
      // Equality with the result for a missing file shows that the fallback is the same on each
      // call, not freshly salted.
      EXPECT_EQ(dummy, fenko::login_utils::dummy_setting(dir.file("missing")).setting);
    } else {
      EXPECT_EQ(dummy, c.dummy);
    }
  }
}

// A thousand bytes force the buffer to grow. Reading back through c_str() stops at the first zero,
// so it checks that the final zero follows the last byte after growth, after pop_back and after
// clear.
TEST(Secret, HoldsBytesWithAFinalZeroAndGrows) {
  fenko::login_utils::Secret s;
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
  fenko::login_utils::Secret moved = std::move(s);
  EXPECT_EQ(moved.view(), expected);
  // An emptied source is a promise of Secret itself: the password must not remain in the object it
  // was moved from.
  EXPECT_TRUE(s.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_STREQ(moved.c_str(), "");
}

}  // namespace
