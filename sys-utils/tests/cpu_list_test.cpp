// chcpu's CPU list reader: ranges kept sorted and merged, never expanded.
#include "sys-utils/cpu_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fenko::sys_utils::cpu::CpuRange;
using fenko::sys_utils::cpu::parse_cpu_ranges;

TEST(CpuList, Parses) {
  struct Case {
    std::string text;
    std::vector<CpuRange> ranges;
    // Numbers written alone, sorted, and kept even where a range also covers them; "8-8" is a
    // range and adds none.
    std::vector<std::uint32_t> singles;
    // Needs 64 bits: the full range holds 4294967296 CPUs, one more than a 32-bit count can
    // express.
    std::uint64_t count;
  };
  // Touching ranges merge as well as overlapping ones: in "0-2,4-6,3" the 3 closes the gap and
  // leaves 0-6. Malformed, reversed or too large items are dropped without spoiling their
  // neighbours.
  const std::vector<Case> cases = {
      {"", {}, {}, 0},
      {",,, ,", {}, {}, 0},
      {"0", {{0, 0}}, {0}, 1},
      {"0-3,5", {{0, 3}, {5, 5}}, {5}, 5},
      {"3,1,2-3", {{1, 3}}, {1, 3}, 3},
      {" 1 , 2 - 4 ,\t7\n", {{1, 4}, {7, 7}}, {1, 7}, 5},
      {"+4,+5-+6", {{4, 6}}, {4}, 3},
      {"8-8", {{8, 8}}, {}, 1},
      {"0-2,4-6,3", {{0, 6}}, {3}, 7},
      {"10-20,12-14,15-30", {{10, 30}}, {}, 21},
      {"5-3,a,1a,-1,1-,-,1--2,1-2-3,0x1,4294967296,+,++1", {}, {}, 0},
      {"0-4294967295", {{0, 4294967295}}, {}, 4294967296},
      {"4294967295,0-4294967294", {{0, 4294967295}}, {4294967295}, 4294967296},
      {"2,\u00a03\u2003", {{2, 3}}, {2, 3}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto list = parse_cpu_ranges(c.text);
    EXPECT_EQ(list.ranges, c.ranges);
    EXPECT_EQ(list.singles, c.singles);
    EXPECT_EQ(list.count(), c.count);
  }
}

TEST(CpuList, Highest) {
  EXPECT_FALSE(parse_cpu_ranges("x").highest());
  EXPECT_EQ(parse_cpu_ranges("9,0-3").highest(), 9u);
  EXPECT_EQ(parse_cpu_ranges("0-9999").highest(), 9999u);
}

// Collects the visited CPUs in order; the bound itself is still visited.
std::vector<std::uint32_t> visited(const std::string& text, std::uint32_t bound) {
  std::vector<std::uint32_t> cpus;
  fenko::sys_utils::cpu::for_each_cpu(parse_cpu_ranges(text), bound,
                                      [&](std::uint32_t cpu) { cpus.push_back(cpu); });
  return cpus;
}

TEST(CpuList, VisitsUpToTheBoundAndEveryNumberNamedAlone) {
  EXPECT_EQ(visited("3,1,2-3", 8191), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(visited("", 8191), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(visited("2-9", 4), (std::vector<std::uint32_t>{2, 3, 4}));
  // The range is cut at 4, but 7 and 100 were named alone and ignore the bound; 5, 6, 8 and 9 are
  // left out.
  EXPECT_EQ(visited("7,2-9,100", 4), (std::vector<std::uint32_t>{2, 3, 4, 7, 100}));
  EXPECT_EQ(visited("4294967295,5-6", 5), (std::vector<std::uint32_t>{5, 4294967295u}));
  // The range ends at the largest 32-bit value, where a plain counting loop would wrap to 0 and
  // never finish.
  EXPECT_EQ(visited("4294967290-4294967295", 4294967295u),
            (std::vector<std::uint32_t>{4294967290u, 4294967291u, 4294967292u, 4294967293u, 4294967294u,
                                        4294967295u}));
  // CPUs 0 to 8191 make 8192 visits.
  EXPECT_EQ(visited("0-4294967295", 8191).size(), 8192u);
}

}  // namespace
