/*
 * Checks whether a shell path is found in the text of a shells file, and that an unusable file
 * lists no shell. White space is trimmed from the ends of a line, and what remains must equal the
 * path as a whole.
 */
#include "login-utils/shells.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

struct ShellCase {
  std::string name;
  std::string text;
  std::string path;
  bool listed;
};

// With "/bin/sh # the shell" the trimmed line still holds the comment, so "/bin/sh" is not found.
// A line of three blanks trims to an empty text and therefore matches an empty path.
TEST(Shells, ListedShell) {
  const std::vector<ShellCase> cases = {
      {"plain line", "/bin/sh\n/bin/bash\n", "/bin/bash", true},
      {"last line without newline", "/bin/sh\n/bin/zsh", "/bin/zsh", true},
      {"white space at both ends", "  \t/bin/sh \r\n", "/bin/sh", true},
      {"Unicode white space", "\u00a0/bin/sh\u2003\n", "/bin/sh", true},
      {"CRLF", "/bin/sh\r\n", "/bin/sh", true},
      {"a # line is compared like any other", "# /bin/sh\n", "# /bin/sh", true},
      {"a comment is not stripped", "/bin/sh # the shell\n", "/bin/sh", false},
      {"not listed", "/bin/sh\n", "/bin/bash", false},
      {"prefix only", "/bin/bash\n", "/bin/b", false},
      {"empty file", "", "/bin/sh", false},
      {"empty path matches a blank line", "/bin/sh\n   \n", "", true},
      {"empty path and no blank line", "/bin/sh\n", "", false},
  };
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login_utils::shell_listed_in(c.text, c.path), c.listed);
  }
}

TEST(Shells, FileThatCannotBeReadListsNothing) {
  fenko::testing::TempDir dir;
  EXPECT_TRUE(fenko::login_utils::shell_listed("/bin/sh", dir.write("shells", "/bin/sh\n")));
  // The valid first line does not help: the file is refused as a whole for the later byte.
  EXPECT_FALSE(fenko::login_utils::shell_listed("/bin/sh", dir.write("latin1", "/bin/sh\n/bin/\xe9\n")));
  EXPECT_FALSE(fenko::login_utils::shell_listed("/bin/sh", dir.file("missing")));
}

}  // namespace
