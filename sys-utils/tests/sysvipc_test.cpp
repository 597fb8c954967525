// The System V IPC table reader and the short size text of ipcs.
#include "sys-utils/sysvipc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::sysvipc::human_size;
using fenko::sysvipc::table_lines;

TEST(Sysvipc, TableLines) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"header only", "       key      shmid perms\n", {}},
      {"header without newline", "key shmid", {}},
      {"lines as they stand", "key\n  1 2  3 \nx\n", {"  1 2  3 ", "x"}},
      {"empty and short lines kept", "key\n\n1\n\n", {"", "1", ""}},
      {"carriage returns before newlines go, a last one stays", "key\r\na\r\nb\r", {"a", "b\r"}},
      {"a lone carriage return stays", "key\na\rb\n", {"a\rb"}},
      {"last line without newline", "key\na\nb", {"a", "b"}},
      {"the first line is skipped whatever it holds", "0 0 644 4096 1 1 0 0\nx\n", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table_lines(c.text), c.lines);
  }
}

TEST(Sysvipc, ReadTable) {
  fenko::testing::TempDir dir;
  EXPECT_EQ(fenko::sysvipc::read_table(dir.write("shm", "key\n1 2\n")), std::vector<std::string>{"1 2"});
  // Unreadable tables have no lines: missing, not UTF-8, a directory.
  EXPECT_TRUE(fenko::sysvipc::read_table(dir.path() + "/missing").empty());
  EXPECT_TRUE(fenko::sysvipc::read_table(dir.write("bad", "key\n1 \xff\n2\n")).empty());
  EXPECT_TRUE(fenko::sysvipc::read_table(dir.path()).empty());
}

TEST(Sysvipc, HumanSize) {
  struct Case {
    std::uint64_t n;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1.0K"},
      {1280, "1.2K"},  // 1.25: a tie goes to the even digit
      {1536, "1.5K"},
      {1792, "1.8K"},  // 1.75: a tie goes to the even digit
      {1048575, "1024.0K"},
      {1048576, "1.0M"},
      {1073741823, "1024.0M"},
      {1073741824, "1.0G"},
      {1610612736, "1.5G"},
      {2199023255552, "2048.0G"},
      {UINT64_MAX, "17179869184.0G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(human_size(c.n), c.text);
  }
}

}  // namespace
