// lsfd's reader over fixture trees laid out like /proc.
#include "sys-utils/open_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using namespace std::string_literals;

// The rows in the order of the text, the header first and the rest sorted
// (directory order is not numeric).
std::vector<std::string> rows(const std::string& proc_dir, std::optional<std::uint32_t> pid) {
  std::vector<std::string> lines;
  fenko::sys_utils::fds::list_open_files(proc_dir, pid, [&](const fenko::sys_utils::fds::FdRow& row) {
    lines.push_back(fenko::sys_utils::fds::fd_row_text(row));
  });
  std::sort(lines.begin(), lines.end());
  // The header goes in after the sort. Rows with an empty command start with spaces and would
  // otherwise sort ahead of it.
  lines.insert(lines.begin(), fenko::sys_utils::fds::fd_header());
  return lines;
}

// A literal copy of the header, so a change to its columns shows up as a failure.
const std::string kHeader = "COMMAND  PID    FD   TYPE       NAME\n";

TEST(OpenFiles, Types) {
  struct Case {
    // No value stands for a link that could not be read, which gets the same type as an empty one.
    std::optional<std::string> link;
    std::string type;
  };
  // The type is judged by the text of the link alone: a leading slash means REG, even for
  // /dev/null, and "socket:" or "pipe:" is matched with its colon. A space before the slash is
  // enough to make it unknown.
  const std::vector<Case> cases = {
      {std::nullopt, "unknown"},
      {"", "unknown"},
      {"socket:[123]", "sock"},
      {"socket:", "sock"},
      {"socket[1]", "unknown"},
      {"pipe:[9]", "pipe"},
      {"/dev/null", "REG"},
      {"/tmp/x (deleted)", "REG"},
      {"/", "REG"},
      {"anon_inode:[eventfd]", "unknown"},
      {"net:[4026531840]", "unknown"},
      {" /x", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.value_or("(unreadable)"));
    EXPECT_EQ(fenko::sys_utils::fds::fd_type(c.link), c.type);
  }
}

TEST(OpenFiles, RowsOfAProcTree) {
  fenko::testing::TempDir dir;
  // The tree covers command names with an escape character, with invalid bytes and missing
  // altogether, and a descriptor that is not a link. The entry self must not list process 7 a
  // second time.
  fenko::testing::write_tree(dir.path(), {
                                             {"7/comm", "a\x1b[2Jb\n"},
                                             {"7/fd/0", "->/dev/null"},
                                             {"7/fd/1", "->socket:[12]"},
                                             {"7/fd/2", "->pipe:[3]"},
                                             {"7/fd/3", "->anon_inode:[eventfd]"},
                                             {"7/fd/4", "not a link"},
                                             {"7/fd/5", "->/tmp/a\x1b[31mb\xff (deleted)"},
                                             {"7/fd/12", "->/dev/pts/3"},
                                             {"8/comm", "\xff\n"},
                                             {"8/fd/0", "->/x"},
                                             {"9/comm", "gone\n"},
                                             {"10/fd/1", "->x"},
                                             {"self", "->7"},
                                         });
  const std::vector<std::string> seven = {
      kHeader,
      "a?[2Jb   7      0    REG        /dev/null\n",
      "a?[2Jb   7      1    sock       socket:[12]\n",
      "a?[2Jb   7      12   REG        /dev/pts/3\n",
      "a?[2Jb   7      2    pipe       pipe:[3]\n",
      "a?[2Jb   7      3    unknown    anon_inode:[eventfd]\n",
      "a?[2Jb   7      4    unknown    \n",
      "a?[2Jb   7      5    REG        /tmp/a?[31mb\uFFFD (deleted)\n",
  };
  EXPECT_EQ(rows(dir.path(), 7), seven);
  std::vector<std::string> all = seven;
  // The command of process 8 is not UTF-8 and is emptied as a whole, so the row starts with eight
  // blanks of padding and the separating space.
  all.push_back("         8      0    REG        /x\n");
  std::sort(all.begin() + 1, all.end());
  // Process 9 has no descriptor directory, 10 no command name.
  all.push_back("         10     1    unknown    x\n");
  // Sorted again because the new row belongs before that of process 8: as text, "10" comes before
  // "8". Starting at begin() + 1 leaves the header in place.
  std::sort(all.begin() + 1, all.end());
  // Without a process number, every process in the tree is listed.
  EXPECT_EQ(rows(dir.path(), std::nullopt), all);
  // A process without descriptors, a process that does not exist and a missing directory all give
  // the header alone.
  EXPECT_EQ(rows(dir.path(), 9), std::vector<std::string>{kHeader});
  EXPECT_EQ(rows(dir.path(), 99), std::vector<std::string>{kHeader});
  EXPECT_EQ(rows(dir.file("none"), std::nullopt), std::vector<std::string>{kHeader});
}

}  // namespace
