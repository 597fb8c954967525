#include "term-utils/pts_scan.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

TEST(PtsScan, CandidatesInDirectoryOrder) {
  fenko::testing::TempDir dir;
  for (const char* name : {"0", "1", "ptmx", "xptmx", "ptmx1", "sub/", "10"}) {
    const std::string n = name;
    if (n.ends_with('/'))
      ASSERT_EQ(::mkdir(dir.file(n.substr(0, n.size() - 1)).c_str(), 0755), 0);
    else
      dir.write(n, "");
  }
  // The directory's own order, minus the names ending in "ptmx".
  const auto names = fenko::list_directory(dir.path());
  ASSERT_TRUE(names);
  std::vector<std::string> expected;
  for (const std::string& name : *names)
    if (name != "ptmx" && name != "xptmx") expected.push_back(dir.path() + "/" + name);
  EXPECT_EQ(expected.size(), 5u);
  EXPECT_EQ(fenko::term_utils::pts_candidates(dir.path()), expected);
  EXPECT_EQ(fenko::term_utils::pts_candidates(dir.file("missing")), std::vector<std::string>{});
}

// The user database of the machine is used here only for root, which every
// system has; the programs' tests look at other users on an /etc of their own.
TEST(PtsScan, SenderName) {
  if (::getuid() != 0) GTEST_SKIP() << "needs the real user ID 0";
  const std::optional<std::string> saved =
      ::getenv("USER") ? std::optional<std::string>(::getenv("USER")) : std::nullopt;
  struct Row {
    std::string name;
    std::optional<std::string> user;
    std::string sender;
  };
  const std::vector<Row> rows = {
      {"the caller's own name", "root", "root"},
      {"unset", std::nullopt, "someone"},
      {"empty", "", ""},
      {"not UTF-8", "ro\xffot", "someone"},
      {"no such user: the caller's own name", "no-such-user-here", "root"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.user)
      ::setenv("USER", row.user->c_str(), 1);
    else
      ::unsetenv("USER");
    EXPECT_EQ(fenko::term_utils::sender_name("someone"), row.sender);
  }
  if (saved)
    ::setenv("USER", saved->c_str(), 1);
  else
    ::unsetenv("USER");
}

}  // namespace
