/*
 * Checks the table of resource limits and the text made from it. The first test pins the order of
 * the rows and some of their resource numbers, the second the wording of a value and the padding
 * of a printed line.
 */
#include "sys-utils/resource_limits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ResourceLimits, RowsInAlphabeticalOrder) {
  std::string names;
  for (const auto& row : fenko::sys_utils::kLimitRows) names += std::string(row.name) + " ";
  EXPECT_EQ(names, "AS CORE CPU DATA FSIZE MEMLOCK NOFILE NPROC STACK ");
  // Row 0 is AS, row 2 CPU and row 7 NPROC, so a number attached to the wrong name shows up here.
  EXPECT_EQ(fenko::sys_utils::kLimitRows[0].resource, 9);
  EXPECT_EQ(fenko::sys_utils::kLimitRows[2].resource, 0);
  EXPECT_EQ(fenko::sys_utils::kLimitRows[7].resource, 6);
}

TEST(ResourceLimits, ValuesAndLines) {
  // Only the value with all bits set is "unlimited"; one less prints as digits.
  EXPECT_EQ(fenko::sys_utils::limit_text(~std::uint64_t{0}), "unlimited");
  EXPECT_EQ(fenko::sys_utils::limit_text(0), "0");
  EXPECT_EQ(fenko::sys_utils::limit_text(~std::uint64_t{0} - 1), "18446744073709551614");
  struct Case {
    std::string name, soft, hard, unit, line;
  };
  // The first three columns are padded to 15 and followed by a blank, the unit is padded to 6.
  const Case cases[] = {
      {"RESOURCE", "SOFT", "HARD", "UNITS", "RESOURCE        SOFT            HARD            UNITS \n"},
      {"CPU", "unlimited", "0", "seconds", "CPU             unlimited       0               seconds\n"},
      {"NPROC", "1", "2", "processes", "NPROC           1               2               processes\n"},
      {"FSIZE", "18446744073709551614", "3", "bytes",
       "FSIZE           18446744073709551614 3               bytes \n"},  // never cut
  };
  for (const auto& c : cases) EXPECT_EQ(fenko::sys_utils::limit_line(c.name, c.soft, c.hard, c.unit), c.line);
}

}  // namespace
