/*
 * Checks the replacement of one field in a user's passwd lines, first on strings and then on
 * files. The string tests fix how lines are split, which lines belong to a user, and how line ends
 * and extra fields come out. The file tests run rewrite_passwd_file in a temporary directory and
 * compare content, mode, ownership and inode before and after. On failure the original must keep
 * its bytes and the temporary name must not exist.
 */
#include "login-utils/passwd_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::login_utils::passwd_fields;
using fenko::login_utils::passwd_line_of;
using fenko::login_utils::replace_passwd_field;

TEST(PasswdLine, FieldsAndOwner) {
  // Splitting gives one field more than there are colons, so an empty line still has one empty
  // field.
  EXPECT_EQ(passwd_fields("a::b"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(passwd_fields(""), (std::vector<std::string_view>{""}));
  EXPECT_EQ(passwd_fields("x:"), (std::vector<std::string_view>{"x", ""}));
  struct Case {
    std::string line;
    bool of_ann;
  };
  // A line belongs to the user only if its first field equals the name exactly, including case,
  // and it has at least seven fields. "ann::::::" has six colons and so qualifies with six empty
  // fields, while "ann:x:1:1:Ann:/h" has only six fields and does not.
  const std::vector<Case> cases = {
      {"ann:x:1:1:Ann:/h:/bin/sh", true},
      {"ann:x:1:1:Ann:/h:/bin/sh:extra", true},
      {"ann::::::", true},
      {"ann:x:1:1:Ann:/h", false},
      {"anne:x:1:1:Ann:/h:/bin/sh", false},
      {"Ann:x:1:1:Ann:/h:/bin/sh", false},
      {"# ann:x:1:1:Ann:/h:/bin/sh", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(passwd_line_of(c.line, "ann"), c.of_ann);
  }
}

// Fields are numbered from 1 as passed to replace_passwd_field: 5 is the comment and 7 the shell.
struct RewriteCase {
  std::string name;
  std::string text;
  int field;
  std::string value;
  std::string expected;  // empty: "user not found"
};

TEST(PasswdLine, ReplaceField) {
  const std::string root = "root:x:0:0:root:/root:/bin/sh\n";
  // A changed line is written with exactly seven fields, so an eighth is lost; lines of others
  // keep their fields. Each output line ends in a line feed, added if the last one lacked it. A
  // carriage return is dropped only directly before a line feed: "a:b\r\n" becomes "a:b\n", but a
  // final "z\r" becomes "z\r\n".
  const std::vector<RewriteCase> cases = {
      {"finger information", root + "ann:x:1:1:Ann Lee,12,555,777,extra:/h:/bin/sh\n", 5,
       "Ann Lee,12,999,777,extra", root + "ann:x:1:1:Ann Lee,12,999,777,extra:/h:/bin/sh\n"},
      {"shell", root + "ann:x:1:1:Ann:/h:/bin/sh\n", 7, "/bin/zsh", root + "ann:x:1:1:Ann:/h:/bin/zsh\n"},
      {"three commas", "ann:x:1:1::/h:/bin/sh\n", 5, ",,,", "ann:x:1:1:,,,:/h:/bin/sh\n"},
      {"empty shell", "ann:x:1:1:A:/h:/bin/sh\n", 7, "", "ann:x:1:1:A:/h:\n"},
      {"eight fields cut to seven", "ann:x:1:1:A:/h:/bin/sh:more\n", 7, "/bin/zsh",
       "ann:x:1:1:A:/h:/bin/zsh\n"},
      {"six fields are not the user's", "ann:x:1:1:A:/h\n", 5, "B", ""},
      {"six-field line passes, seven-field line changes", "ann:x:1:1:A:/h\nann:x:1:1:A:/h:/s\n", 5, "B",
       "ann:x:1:1:A:/h\nann:x:1:1:B:/h:/s\n"},
      {"CRLF and no final newline", "a:b\r\nann:x:1:1:A:/h:/s\r\nlast", 5, "B",
       "a:b\nann:x:1:1:B:/h:/s\nlast\n"},
      {"a lone CR at the end stays", "ann:x:1:1:A:/h:/s\nz\r", 5, "B", "ann:x:1:1:B:/h:/s\nz\r\n"},
      {"a CR in the last field of the user stays", "ann:x:1:1:A:/h:/s\r", 5, "B", "ann:x:1:1:B:/h:/s\r\n"},
      {"every line of the user", "ann:x:1:1:A:/h:/s\nbob:x:2:2:::\nann:y:3:3:C:/i:/t\n", 5, "B",
       "ann:x:1:1:B:/h:/s\nbob:x:2:2:::\nann:y:3:3:B:/i:/t\n"},
      {"empty lines inside and at the end stay", "\nann:x:1:1:A:/h:/s\n\n\n", 5, "B",
       "\nann:x:1:1:B:/h:/s\n\n\n"},
      {"no such user", root, 5, "B", ""},
      {"empty file", "", 5, "B", ""},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = replace_passwd_field(c.text, "ann", c.field, c.value);
    // An empty expectation stands for the error, which also covers the empty file: with no line to
    // change, the call fails rather than returning an empty text.
    if (c.expected.empty()) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().text(), "user not found");
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_EQ(*got, c.expected);
    }
  }
}

// The file step on a directory of the test: mode, owner and group carried
// over whatever the umask, a new inode, no temporary file left.
TEST(PasswdFile, RewriteKeepsModeOwnerAndGroup) {
  struct Case {
    std::string name;
    mode_t mode;
    gid_t group;
    mode_t umask;
  };
  // Only root can give the file to group 42, so the cases with that group are passed over for
  // other users.
  const bool root = ::geteuid() == 0;
  const std::vector<Case> cases = {
      {"0644 under umask 0", 0644, 0, 0},
      {"0644 under umask 077", 0644, 0, 077},
      {"0640 group 42 under umask 0", 0640, 42, 0},
      {"0640 group 42 under umask 077", 0640, 42, 077},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.group != 0 && !root) continue;
    fenko::testing::TempDir dir;
    const std::string path = dir.write("passwd", "ann:x:1:1:A:/h:/s\n", c.mode);
    // chmod ignores the umask, so the file starts with exactly the mode of the case even if
    // creating it was subject to the umask.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 0, c.group), 0);
    }
    struct stat before{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The umask belongs to the whole process. It is changed for this one call and restored before
    // the next ASSERT, which could leave the test early. Under 077 a newly created 0644 file would
    // end up 0600 unless its mode is set explicitly.
    const mode_t old_umask = ::umask(c.umask);
    const auto done = fenko::login_utils::rewrite_passwd_file(path, dir.file("passwd.7.tmp"), "ann", 7, "/t");
    ::umask(old_umask);
    ASSERT_TRUE(done.has_value()) << done.error().text();
    EXPECT_EQ(fenko::testing::read_bytes(path), "ann:x:1:1:A:/h:/t\n");
    struct stat after{};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The mask removes the file type bits from st_mode and keeps the permissions with the set-id
    // and sticky bits.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // A different inode shows that the path now names another file, not the old one overwritten in
    // place, so a reader that had it open keeps the old content.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_NE(::access(dir.file("passwd.7.tmp").c_str(), F_OK), 0);
  }
}

// Both kinds of refusal, undecodable text and a user without a line, must leave the original byte
// for byte as it was. The last part covers a path that does not exist, where the system's own
// error text comes through.
TEST(PasswdFile, FailuresLeaveTheFile) {
  struct Case {
    std::string name;
    std::string content;
    std::string user;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not UTF-8", "ann:x:1:1:\xff:/h:/s\n", "ann", "stream did not contain valid UTF-8"},
      {"no line of the user", "bob:x:1:1:A:/h:/s\n", "ann", "user not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    const std::string path = dir.write("passwd", c.content);
    const auto done = fenko::login_utils::rewrite_passwd_file(path, dir.file("passwd.7.tmp"), c.user, 5, "B");
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().text(), c.error);
    EXPECT_EQ(fenko::testing::read_bytes(path), c.content);
    EXPECT_NE(::access(dir.file("passwd.7.tmp").c_str(), F_OK), 0);
  }
  fenko::testing::TempDir dir;
  const auto missing =
      fenko::login_utils::rewrite_passwd_file(dir.file("passwd"), dir.file("t"), "ann", 5, "B");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
