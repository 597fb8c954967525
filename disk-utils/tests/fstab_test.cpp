// The file-system table's swap lines as swapon reads them.
#include "disk-utils/fstab.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace swap = fenko::disk_utils::swap;
using fenko::testing::TempDir;

// Fields come out as written, so the \040 escape stays undecoded. The # test looks at a line's
// first character, so an indented "#/b" counts as a device. A bad byte on one line also drops the
// good line before it.
TEST(Fstab, SwapEntries) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"empty text", "", {}},
      {"swap lines only, in order, first field as it stands",
       "UUID=1234 / ext4 defaults 0 1\n/dev/vdb2 none swap sw 0 0\nLABEL=s\\040x none swap sw\n",
       {"/dev/vdb2", "LABEL=s\\040x"}},
      {"three fields are enough", "/swapfile none swap", {"/swapfile"}},
      {"fewer fields, or another type in the third", "/a swap\n/b none swaps sw\n/c swap ext4 sw\n", {}},
      {"a comment starts with # at the very start only", "#/a none swap sw\n  #/b none swap sw\n", {"#/b"}},
      {"tabs and carriage returns", "/a\tnone\tswap\tsw\r\n", {"/a"}},
      {"text that is not UTF-8 has no entries", "/a none swap sw\n/\xfe none swap sw\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swap::parse_fstab_swap_entries(c.text), c.entries);
  }
}

TEST(Fstab, ReadFromFile) {
  // Going through a real file must give what the parser gives for the same string; a missing file
  // counts as empty text.
  TempDir dir;
  EXPECT_EQ(swap::fstab_swap_entries(dir.write("fstab", "/swapfile none swap sw 0 0\n")),
            std::vector<std::string>{"/swapfile"});
  // An unreadable table has no entries.
  EXPECT_TRUE(swap::fstab_swap_entries(dir.file("missing")).empty());
}

}  // namespace
