// The System V IPC table reader and the short size text of ipcs.
#include "sys-utils/sysvipc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::sys_utils::sysvipc::human_size;
using fenko::sys_utils::sysvipc::table_lines;

// The first line is dropped as the header without being looked at, and the rest come back in order
// with blanks untouched. A final newline ends the last line and doesn't start another, so
// "key\n\n1\n\n" gives three lines, not four.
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
  EXPECT_EQ(fenko::sys_utils::sysvipc::read_table(dir.write("shm", "key\n1 2\n")),
            std::vector<std::string>{"1 2"});
  // Unreadable tables have no lines: missing, not UTF-8, a directory.
  EXPECT_TRUE(fenko::sys_utils::sysvipc::read_table(dir.path() + "/missing").empty());
  // One bad byte discards the whole table, including the valid line "2" after it.
  EXPECT_TRUE(fenko::sys_utils::sysvipc::read_table(dir.write("bad", "key\n1 \xff\n2\n")).empty());
  EXPECT_TRUE(fenko::sys_utils::sysvipc::read_table(dir.path()).empty());
}

// Sizes are divided by powers of 1024 and shown with one decimal, except plain bytes.
TEST(Sysvipc, HumanSize) {
  struct Case {
    std::uint64_t n;
    std::string text;
  };
  // The unit is picked before rounding, so 1048575, one byte short of 1M, prints as 1024.0K. G is
  // the largest unit: 2^41 stays 2048.0G.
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

// The fields each listing takes from a line, or none for a short line.
TEST(Sysvipc, RowFields) {
  namespace ipc = fenko::sys_utils::sysvipc;
  // These helpers flatten a row into one string, so that a single comparison covers all its fields
  // and "none" stands for a missing row.
  const auto segment = [](const std::optional<ipc::SegmentRow>& r) {
    return r ? fmt::format("{}|{}|{}|{}|{}", r->key, r->id, r->owner, r->size, r->nattch) : "none";
  };
  const auto array = [](const std::optional<ipc::ArrayRow>& r) {
    return r ? fmt::format("{}|{}|{}|{}", r->key, r->id, r->owner, r->nsems) : "none";
  };
  const auto queue = [](const std::optional<ipc::QueueRow>& r) {
    return r ? fmt::format("{}|{}|{}|{}|{}", r->key, r->id, r->owner, r->used_bytes, r->messages) : "none";
  };
  struct Case {
    std::string line;
    std::string ipcs_segment, lsipc_segment, ipcs_array, ipcs_queue;
  };
  // The letters show which column each field came from. A segment's owner is the eighth field;
  // with only seven, ipcs_segment falls back to the third (`p`), while lsipc_segment gives no row.
  // An array needs five fields and takes its owner from the fifth, a queue needs eight.
  const std::vector<Case> cases = {
      {"", "none", "none", "none", "none"},
      {"k i p", "none", "none", "none", "none"},
      {"k i p n u", "none", "none", "k|i|u|n", "none"},
      {"k i p s a b n", "k|i|p|s|n", "none", "k|i|a|s", "none"},
      {"  k\ti  p s a  b n u  ", "k|i|u|s|n", "k|i|u|s|n", "k|i|a|s", "k|i|u|s|a"},
      {"0 32768 600 4096 7 9 2 1000 1000 0 0 0 0 0 0 0", "0|32768|1000|4096|2", "0|32768|1000|4096|2",
       "0|32768|7|4096", "0|32768|1000|4096|7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(segment(ipc::ipcs_segment(c.line)), c.ipcs_segment);
    EXPECT_EQ(segment(ipc::lsipc_segment(c.line)), c.lsipc_segment);
    EXPECT_EQ(array(ipc::ipcs_array(c.line)), c.ipcs_array);
    EXPECT_EQ(queue(ipc::ipcs_queue(c.line)), c.ipcs_queue);
  }
}

TEST(Sysvipc, SizeFieldAndLimits) {
  namespace ipc = fenko::sys_utils::sysvipc;
  struct SizeCase {
    std::string field;
    bool human;
    std::string text;
  };
  // Only a field that parses as an unsigned 64-bit number is reformatted, so "+1" becomes "1B".
  // Anything else, such as "-1" or 2^64, passes through as it stands, as does every field when
  // `human` is false.
  const std::vector<SizeCase> sizes = {
      {"4096", false, "4096"}, {"4096", true, "4.0K"}, {"+1", true, "1B"},
      {"-1", true, "-1"},      {"x", true, "x"},       {"18446744073709551616", true, "18446744073709551616"},
  };
  for (const auto& c : sizes) EXPECT_EQ(ipc::size_field(c.field, c.human), c.text) << c.field;

  struct ShmmaxCase {
    std::string text, kbytes;
  };
  // Bytes are divided by 1024 and rounded down, so 1023 gives 0. Text that isn't a single number
  // comes back unchanged.
  const std::vector<ShmmaxCase> shmmax = {
      {"18446744073692774399", "18014398509465599"},
      {"1023", "0"},
      {"2048", "2"},
      {"unknown", "unknown"},
      {"", ""},
      {"1 2", "1 2"},
  };
  for (const auto& c : shmmax) EXPECT_EQ(ipc::shmmax_kbytes(c.text), c.kbytes) << c.text;

  struct SemCase {
    std::string text, limits;
  };
  // The first four fields are taken in order and kept as text, not parsed as numbers; a fifth is
  // ignored, and fewer than four give no value.
  const std::vector<SemCase> sem = {
      {"32000\t1024000000\t500\t32000", "32000|1024000000|500|32000"},
      {" a b  c d e ", "a|b|c|d"},
      {"1 2 3", "none"},
      {"unknown", "none"},
  };
  for (const auto& c : sem) {
    const auto l = ipc::semaphore_limits(c.text);
    EXPECT_EQ(l ? fmt::format("{}|{}|{}|{}", l->per_array, l->system_wide, l->per_call, l->arrays) : "none",
              c.limits)
        << c.text;
  }
}

TEST(Sysvipc, Mode) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> mode;
  };
  // The text is read as octal digits alone: no sign, blank or prefix. Empty text counts as 0. The
  // largest value is 037777777777, which is 2^32 - 1; one more gives no value, but extra leading
  // zeros do no harm.
  const std::vector<Case> cases = {
      {"0644", 0644},
      {"644", 0644},
      {"", 0},
      {"0", 0},
      {"0000", 0},
      {"777", 0777},
      {"1777", 01777},
      {"8", std::nullopt},
      {"0x1", std::nullopt},
      {"+644", std::nullopt},
      {" 644", std::nullopt},
      {"37777777777", 037777777777},
      {"0037777777777", 037777777777},
      {"40000000000", std::nullopt},
      {"77777777777", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fenko::sys_utils::sysvipc::parse_mode(c.text), c.mode) << c.text;
}

}  // namespace
