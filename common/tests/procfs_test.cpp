/*
 * Runs the functions that take a directory over small temporary trees described by case tables,
 * then the ones bound to /proc against the running system. Each case builds its own tree, so no
 * entry carries over to the next.
 */
#include "common/procfs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using namespace std::string_literals;

TEST(Procfs, ListPidsOverAFixtureDirectory) {
  struct Case {
    std::string name;
    std::vector<std::string> entries;  // directories, except names ending in "*" (files)
    std::vector<std::uint32_t> pids;
  };
  // The name "1\xFF" must not pass as 1: the lossy conversion puts a replacement character after
  // the digit, so parsing fails. 4294967296 is one above the 32-bit range and is dropped, not
  // wrapped to 0.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"numeric order", {"1", "10", "2"}, {1, 2, 10}},
      {"other names skipped", {"self", "thread-self", "meminfo*", "sys", "7", "1a", "-3", " 4"}, {7}},
      {"type not examined", {"42*", "5"}, {5, 42}},
      {"plus and leading zeros", {"+8", "009"}, {8, 9}},
      {"32-bit range", {"4294967295", "4294967296", "99999999999999999999"}, {4294967295u}},
      {"not UTF-8", {"1\xFF", "3"}, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    // A copy, since the "*" mark is cut off below and the table is const.
    for (std::string entry : c.entries) {
      if (entry.ends_with("*")) {
        entry.pop_back();
        dir.write(entry, "x");
      } else {
        ASSERT_EQ(::mkdir(dir.file(entry).c_str(), 0755), 0);
      }
    }
    auto pids = fenko::procfs::list_pids_in(dir.path());
    ASSERT_TRUE(pids);
    EXPECT_EQ(*pids, c.pids);
  }
  auto missing = fenko::procfs::list_pids_in("/nonexistent/proc");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST(Procfs, ReadCommOverAFixtureDirectory) {
  struct Case {
    std::string name;
    std::string content;  // "<none>": no such process
    std::string result;   // the text, or "<error: ...>"
  };
  // U+00A0, two bytes in UTF-8, counts as white space for the trimming.
  const std::vector<Case> cases = {
      {"kernel newline trimmed", "bash\n", "bash"},
      {"white space at both ends", " \tkworker/0:1 \u00A0\n", "kworker/0:1"},
      {"inner blanks kept", "my prog\n", "my prog"},
      {"empty", "\n", ""},
      {"not UTF-8", "\xFF\n", "<error: stream did not contain valid UTF-8>"},
      {"no such process", "<none>", "<error: No such file or directory (os error 2)>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    // Without the directory 123 the read fails, while the "empty" case has a file and gives an
    // empty text.
    if (c.content != "<none>") {
      ASSERT_EQ(::mkdir(dir.file("123").c_str(), 0755), 0);
      dir.write("123/comm", c.content);
    }
    auto comm = fenko::procfs::read_proc_comm_in(dir.path(), 123);
    // Folds both outcomes into one string, so a single comparison also catches success where an
    // error was due.
    EXPECT_EQ(comm ? *comm : "<error: " + comm.error().text() + ">", c.result);
  }
}

TEST(Procfs, RealProc) {
  auto pids = fenko::procfs::list_pids();
  ASSERT_TRUE(pids);
  EXPECT_TRUE(std::is_sorted(pids->begin(), pids->end()));
  EXPECT_TRUE(std::adjacent_find(pids->begin(), pids->end()) == pids->end());
  // Needs a /proc that shows process 1 to the user running the test; the binary searches rely on
  // the order checked above.
  EXPECT_TRUE(std::binary_search(pids->begin(), pids->end(), 1u));
  EXPECT_TRUE(std::binary_search(pids->begin(), pids->end(), static_cast<std::uint32_t>(::getpid())));

  // The kernel keeps at most 15 bytes of the name of the program file.
  auto comm = fenko::procfs::read_proc_comm(static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(comm);
  EXPECT_EQ(*comm, std::string(program_invocation_short_name).substr(0, 15));

  // No process has this ID, as it does not fit the signed 32-bit pid_t.
  auto gone = fenko::procfs::read_proc_comm(4294967295u);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, ENOENT);
}

}  // namespace
