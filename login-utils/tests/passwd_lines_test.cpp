/*
 * Checks three readers of passwd text that differ in how strict they are. passwd_names maps uids
 * to names and skips lines whose number does not parse, UserNames answers lookups from a file with
 * a "uidN" fallback, and parse_account_line keeps such a line with uid 0. The tables fix the edges
 * of number parsing, field counts and line ends.
 */
#include "login-utils/passwd_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

TEST(PasswdLines, Names) {
  struct Case {
    std::string name;
    std::string text;
    std::uint32_t uid;
    std::string shown;
  };
  // A uid is decimal with an optional leading "+" and must fit in 32 bits: 4294967295 is taken,
  // while 4294967296 is rejected and does not wrap to 0. A carriage return is removed only
  // together with a line feed; anywhere else it stays in the number and spoils it.
  const std::vector<Case> cases = {
      {"plain", "root:x:0:0:root:/root:/bin/sh\n", 0, "root"},
      {"three fields are enough", "a:x:7", 7, "a"},
      {"two fields are skipped", "a:7\n", 7, "uid7"},
      {"first line wins", "a:x:5:\nb:x:5:\n", 5, "a"},
      {"a bad line does not stop the search", "a:x:five\nb:x:+5\n", 5, "b"},
      {"leading + taken, - not", "a:x:-5\n", 5, "uid5"},
      {"blank in the number", "a:x: 5\n", 5, "uid5"},
      {"out of range", "a:x:4294967296\n", 0, "uid0"},
      {"largest", "a:x:4294967295\n", 4294967295u, "a"},
      {"empty name", ":x:3\n", 3, ""},
      {"CRLF", "a:x:1\r\n", 1, "a"},
      {"carriage return inside the field", "a:x:1\r:\n", 1, "uid1"},
      {"carriage return of a last line without line feed", "a:x:1\r", 1, "uid1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto names = fenko::login_utils::passwd_names(c.text);
    const auto found = names.find(c.uid);
    // The fallback is built here because the map simply has no entry for an unknown uid.
    EXPECT_EQ(found == names.end() ? "uid" + std::to_string(c.uid) : found->second, c.shown);
  }
}

TEST(PasswdLines, FileReadOnceAndOnlyAsUtf8) {
  fenko::testing::TempDir dir;
  const std::string path = dir.write("passwd", "root:x:0:0::/:/bin/sh\n");
  fenko::login_utils::UserNames names(path);
  EXPECT_EQ(names.name(0), "root");
  // The file now says "admin", but the same object must go on answering from what it read for the
  // first lookup.
  dir.write("passwd", "admin:x:0:0::/:/bin/sh\n");
  EXPECT_EQ(names.name(0), "root");
  EXPECT_EQ(names.name(1003), "uid1003");

  // One bad byte in the second line discards the whole file, so even uid 0 on the valid first line
  // falls back to its number.
  fenko::login_utils::UserNames latin1(dir.write("latin1", "root:x:0:0::/:/bin/sh\nb\xe9:x:1:\n"));
  EXPECT_EQ(latin1.name(0), "uid0");
  fenko::login_utils::UserNames missing(dir.file("missing"));
  EXPECT_EQ(missing.name(0), "uid0");
}

TEST(PasswdLines, AccountLines) {
  struct Case {
    std::string line;
    bool listed;
    fenko::login_utils::AccountLine account;
  };
  // A line needs seven fields, and "short:x:1:1::" has six. The shell is always the seventh field
  // even if more follow. The gid is kept as text, so "g" passes, while an unreadable uid such as
  // "1x" becomes 0 without dropping the line.
  const std::vector<Case> cases = {
      {"root:x:0:0:root:/root:/bin/bash", true, {"root", 0, "0", "root", "/bin/bash"}},
      {"a:x:1000:g:c:/h:/s:extra:more", true, {"a", 1000, "g", "c", "/s"}},
      {"bad:x:1x:1:::", true, {"bad", 0, "1", "", ""}},
      {"::::::", true, {"", 0, "", "", ""}},
      {"plus:x:+12:1:::", true, {"plus", 12, "1", "", ""}},
      {"short:x:1:1::", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = fenko::login_utils::parse_account_line(c.line);
    ASSERT_EQ(got.has_value(), c.listed);
    if (!got) continue;
    EXPECT_EQ(got->name, c.account.name);
    EXPECT_EQ(got->uid, c.account.uid);
    EXPECT_EQ(got->gid, c.account.gid);
    EXPECT_EQ(got->comment, c.account.comment);
    EXPECT_EQ(got->shell, c.account.shell);
  }
}

}  // namespace
