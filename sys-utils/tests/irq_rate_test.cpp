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
    EXPECT_EQ(fenko::irq::rate(c.total, c.previous, c.seconds), c.rate);
  }
}

TEST(IrqRate, FrameSecondsAreAtLeastAMillisecond) {
  EXPECT_EQ(fenko::irq::frame_seconds(0), 0.001);
  EXPECT_EQ(fenko::irq::frame_seconds(999999), 0.001);
  EXPECT_EQ(fenko::irq::frame_seconds(3000000000), 3.0);
  EXPECT_EQ(fenko::irq::frame_seconds(1500000), 0.0015);
}

TEST(IrqRate, SortByTotalIsStable) {
  std::vector<fenko::IrqInfo> list = {
      {"0", "a", 5}, {"1", "b", 9}, {"2", "c", 5}, {"3", "d", 0}, {"4", "e", 9}};
  fenko::irq::sort_by_total(list);
  std::string order;
  for (const auto& i : list) order += i.irq;
  EXPECT_EQ(order, "14023");
}

}  // namespace
