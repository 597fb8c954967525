// The kernel's table of active swap areas as the swap programs read it.
#include "disk-utils/proc_swaps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace swap = fenko::disk_utils::swap;
using fenko::testing::TempDir;

// The parsers drop the first line without looking at it, so a table written without this heading
// would lose its first area.
constexpr std::string_view kHeading = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";

// Fields are separated by runs of blanks or tabs, and a line needs at least four of them; the
// priority is not kept. A size that isn't a strict 64-bit number becomes 0 without losing the
// line: "/b file 18446744073709551616 +5 -2" gives 0 and 5. One byte that is not UTF-8 empties the
// whole table, including the good lines before it.
TEST(ProcSwaps, ActiveSwaps) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<swap::ActiveSwap> swaps;
  };
  const std::vector<Case> cases = {
      {"empty text", "", {}},
      {"heading only", std::string(kHeading), {}},
      {"one area",
       std::string(kHeading) + "/dev/vdb2                               partition\t2097148\t\t0\t\t-2\n",
       {{"/dev/vdb2", "partition", 2097148, 0}}},
      {"lines in order, a last line without newline",
       std::string(kHeading) + "/swapfile file 1024 12 -2\n/dev/zram0 partition 4096 0 100",
       {{"/swapfile", "file", 1024, 12}, {"/dev/zram0", "partition", 4096, 0}}},
      {"fewer than four fields skipped, four are enough",
       std::string(kHeading) + "/a file 1\n/b file 1 2\n\n   \n",
       {{"/b", "file", 1, 2}}},
      {"sizes that are not strict numbers count as 0",
       std::string(kHeading) + "/a file -1 1k -2\n/b file 18446744073709551616 +5 -2\n",
       {{"/a", "file", 0, 0}, {"/b", "file", 0, 5}}},
      {"the first line is the heading whatever it holds",
       "/a file 1 2 -2\n/b file 3 4 -2\n",
       {{"/b", "file", 3, 4}}},
      {"carriage returns before newlines",
       std::string(kHeading) + "/a file 1 2 -2\r\n",
       {{"/a", "file", 1, 2}}},
      {"text that is not UTF-8 is no table",
       std::string(kHeading) + "/a file 1 2 -2\n/\xff file 1 2 -2\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swap::parse_active_swaps(c.text), c.swaps);
  }
}

// Looser than the full parser: one field is enough, so a bare "/dev/zram0" still gives a name.
// Leading blanks are skipped, and blank lines give nothing.
TEST(ProcSwaps, ActiveSwapNames) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"empty text", "", {}},
      {"heading only", std::string(kHeading), {}},
      {"first field of every line holding one",
       std::string(kHeading) + "/swapfile file 1024 12 -2\n\n   \n/dev/zram0\n  /x y\n",
       {"/swapfile", "/dev/zram0", "/x"}},
      {"the first line is the heading whatever it holds", "/a file 1 2 -2\n/b\n", {"/b"}},
      {"text that is not UTF-8 is no table", std::string(kHeading) + "/\xff\n/b\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swap::parse_active_swap_names(c.text), c.names);
  }
}

TEST(ProcSwaps, ReadFromFile) {
  TempDir dir;
  // The line "/z" has a single field, so it shows up among the names but not among the areas.
  const std::string swaps = dir.write("swaps", std::string(kHeading) + "/swapfile file 1024 12 -2\n/z\n");
  EXPECT_EQ(swap::read_active_swaps(swaps), (std::vector<swap::ActiveSwap>{{"/swapfile", "file", 1024, 12}}));
  EXPECT_EQ(swap::active_swap_names(swaps), (std::vector<std::string>{"/swapfile", "/z"}));
  // An unreadable table is empty.
  EXPECT_TRUE(swap::read_active_swaps(dir.file("missing")).empty());
  // The directory stands for a path that exists but can't be read as a file. It gives the same
  // empty result as a missing one, so callers can't tell either from a table without swap areas.
  EXPECT_TRUE(swap::active_swap_names(dir.path()).empty());
}

}  // namespace
