/*
 * Checks interrupt rates, the sorting of rows and the totals carried from one frame to the next. A
 * rate is the rise since the remembered total divided by the frame's seconds, and is 0 without an
 * earlier total or after a fall. Rates have to be taken before the new totals are stored, or rows
 * would be compared with themselves.
 */
#include "sys-utils/irq_rate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(IrqRate, RiseOverSeconds) {
  struct Case {
    std::string name;
    std::uint64_t total;
    std::optional<std::uint64_t> previous;
    double seconds;
    std::uint64_t rate;
  };
  // The saturating rows matter because converting a double beyond the 64-bit range to an integer
  // is undefined; kMax itself already rounds up to 2^64 as a double.
  const std::vector<Case> cases = {
      {"300 over 3 s", 1300, 1000, 3.0, 100},
      {"302 over 3 s is truncated", 1302, 1000, 3.0, 100},
      {"first sight", 5000, std::nullopt, 3.0, 0},
      {"went down", 10, 1000, 3.0, 0},
      {"unchanged", 10, 10, 3.0, 0},
      {"the smallest interval", 1000, 0, 0.001, 1000000},
      {"a huge quotient saturates", kMax, 0, 0.001, kMax},
      {"the largest rise in one second", kMax, 0, 1.0, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::sys_utils::irq_rate::rate(c.total, c.previous, c.seconds), c.rate);
  }
}

// The argument is in nanoseconds. The floor keeps a frame of no length from causing a division by
// zero.
TEST(IrqRate, FrameSecondsAreAtLeastAMillisecond) {
  EXPECT_EQ(fenko::sys_utils::irq_rate::frame_seconds(0), 0.001);
  EXPECT_EQ(fenko::sys_utils::irq_rate::frame_seconds(999999), 0.001);
  EXPECT_EQ(fenko::sys_utils::irq_rate::frame_seconds(3000000000), 3.0);
  EXPECT_EQ(fenko::sys_utils::irq_rate::frame_seconds(1500000), 0.0015);
}

TEST(IrqRate, SortByTotalIsStable) {
  std::vector<fenko::IrqInfo> list = {
      {"0", "a", 5}, {"1", "b", 9}, {"2", "c", 5}, {"3", "d", 0}, {"4", "e", 9}};
  fenko::sys_utils::irq_rate::sort_by_total(list);
  std::string order;
  for (const auto& i : list) order += i.irq;
  // The two nines come first in their old order, 1 then 4, followed by the fives 0 and 2, and the
  // zero last.
  EXPECT_EQ(order, "14023");
}

// Two successive frames: each row's rate against the last total its
// interrupt had before, a row seen first rising from itself.
TEST(IrqRate, FramesAgainstTheTotalsBefore) {
  namespace ir = fenko::sys_utils::irq_rate;
  ir::Totals totals;
  // Interrupt 1 is listed twice, and the later total, 80, is the one kept.
  ir::remember_totals(totals, {{"0", "a", 100}, {"1", "b", 50}, {"1", "b again", 80}, {"NMI", "n", 7}});
  EXPECT_EQ(totals, (ir::Totals{{"0", 100}, {"1", 80}, {"NMI", 7}}));

  const std::vector<fenko::IrqInfo> second = {
      {"1", "b", 110}, {"0", "a", 400}, {"9", "new", 5000}, {"NMI", "n", 3}, {"0", "a twice", 250}};
  // (110 - 80) / 2 is 15 and (400 - 100) / 2 is 150. The second row for 0 is also measured from
  // 100, not from the 400 in the same frame, so it gives 75. NMI fell from 7 to 3 and gives 0.
  EXPECT_EQ(ir::frame_rates(second, totals, 2.0), (std::vector<std::uint64_t>{15, 150, 0, 0, 75}));
  EXPECT_TRUE(ir::frame_rates({}, totals, 2.0).empty());

  ir::remember_totals(totals, second);
  EXPECT_EQ(totals, (ir::Totals{{"0", 250}, {"1", 110}, {"9", 5000}, {"NMI", 3}}));
}

}  // namespace
