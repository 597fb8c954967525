/*
 * Checks the reading of shadow text at three levels: the class of a single hash field, the search
 * for an account in a text held in memory, and the same search in a file. The search stops at the
 * first matching line or at a line without a colon, whichever comes first, while the listing of
 * hashes passes over such lines. No value and an empty hash are different answers throughout,
 * because an account without a password is not a missing account.
 */
#include "login-utils/shadow.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::login_utils::classify_hash;
using fenko::login_utils::find_shadow_hash;
using fenko::login_utils::HashClass;

TEST(ShadowHash, Classes) {
  EXPECT_EQ(classify_hash(""), HashClass::empty);
  // Only these three whole texts count as locked. A further "!" or a leading space makes the text
  // a setting, and so does a "!" in front of a hash.
  for (const char* locked : {"!", "*", "!!"}) EXPECT_EQ(classify_hash(locked), HashClass::locked) << locked;
  for (const char* setting : {"!$6$salt$hash", "!!!", "**", "x", "$y$j9T$a$b", " !"})
    EXPECT_EQ(classify_hash(setting), HashClass::setting) << setting;
}

struct SearchCase {
  std::string name;
  std::string text;
  std::string account;
  std::optional<std::string> hash;
};

TEST(ShadowHash, SearchFollowsTheFileInOrder) {
  // The row with the zero byte gives its length, 9 bytes for the first line and 7 for the second,
  // because a string built from the bare literal would end after "ro".
  const std::vector<SearchCase> cases = {
      {"second field", "root:HASH:19000:0:99999:7:::\n", "root", "HASH"},
      {"no second colon", "root:HASH\n", "root", "HASH"},
      {"empty hash", "root::19000::::::\n", "root", ""},
      {"no newline at the end", "daemon:*:1\nroot:HASH", "root", "HASH"},
      {"CRLF line", "daemon:*:1\r\nroot:HASH:1\r\n", "root", "HASH"},
      {"CRLF without a second colon", "root:HASH\r\n", "root", "HASH"},
      {"CR alone stays", "root:HA\rSH:1\n", "root", "HA\rSH"},
      {"CR at the very end without newline", "root:HASH\r", "root", "HASH\r"},
      {"first of two lines counts", "root:FIRST:1\nroot:SECOND:1\n", "root", "FIRST"},
      {"line without colon above ends the search", "daemon:*:1\nnocolon\nroot:HASH:1\n", "root",
       std::nullopt},
      {"empty line above ends the search", "daemon:*:1\n\nroot:HASH:1\n", "root", std::nullopt},
      {"line without colon below has no effect", "root:HASH:1\nnocolon\n", "root", "HASH"},
      {"empty line below has no effect", "root:HASH:1\n\n\n", "root", "HASH"},
      {"no such account", "daemon:*:1\nbin:*:1\n", "root", std::nullopt},
      {"empty file", "", "root", std::nullopt},
      {"a final newline starts no empty line", "daemon:*:1\n", "daemon", "*"},
      {"no trimming", " root:HASH:1\nroot :X:1\n", "root", std::nullopt},
      {"no case folding", "Root:HASH:1\n", "root", std::nullopt},
      {"name is the whole first field", "rootx:A:1\nroo:B:1\nroot:C:1\n", "root", "C"},
      {"empty name", ":EMPTYNAME:1\n", "", "EMPTYNAME"},
      {"locked markers are returned as they stand", "root:!!:1\n", "root", "!!"},
      {"a zero byte is an ordinary byte", std::string("ro\0t:A:1\nroot:B\n", 16), "root", "B"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hash = find_shadow_hash(c.text, c.account);
    // The result is copied into an optional string, so that a missing account and an empty hash
    // compare as different.
    EXPECT_EQ(hash ? std::optional<std::string>(*hash) : std::nullopt, c.hash);
  }
}

// In the second row "nocolon", "x" and the empty lines add nothing, and "bin::1" adds an empty
// text, giving two entries.
TEST(ShadowHash, EveryLineWithAColonGivesItsHash) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> hashes;
  };
  const std::vector<Case> cases = {
      {"in order", "root:A:1\nbin:B\n", {"A", "B"}},
      {"lines without a colon passed over", "nocolon\n\nroot:A:1\n\nx\nbin::1\n", {"A", ""}},
      {"CRLF lines", "root:A:1\r\nbin:B\r\n", {"A", "B"}},
      {"a last line without newline", "root:A:1\nbin:B\r", {"A", "B\r"}},
      {"locked markers as they stand", "root:!:1\nbin:*\nx:!!\n", {"!", "*", "!!"}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hashes = fenko::login_utils::shadow_hashes(c.text);
    EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), c.hashes);
  }
}

TEST(ShadowHash, FileThatCannotBeReadOrIsNotText) {
  fenko::testing::TempDir dir;
  EXPECT_EQ(fenko::login_utils::read_shadow_hash("root", dir.write("good", "root:HASH:1\n")), "HASH");
  // The root line is well formed and comes first, but one byte that is not UTF-8 further down
  // makes the whole file give no value.
  EXPECT_EQ(fenko::login_utils::read_shadow_hash("root", dir.write("latin1", "root:HASH:1\nx:\xe9:1\n")),
            std::nullopt);
  EXPECT_EQ(fenko::login_utils::read_shadow_hash("root", dir.file("missing")), std::nullopt);
  EXPECT_EQ(fenko::login_utils::read_shadow_hash("root", dir.path()), std::nullopt);
}

}  // namespace
