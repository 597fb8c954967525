/*
 * Checks how a wake time is chosen from an absolute time, a number of seconds and the current
 * clock. An absolute time wins; otherwise the seconds are added to the clock, and with neither
 * there is no wake time.
 */
#include "sys-utils/rtc_wake.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(RtcWake, WakeTime) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string name;
    std::optional<std::uint64_t> time, seconds;
    std::int64_t now;
    std::optional<std::int64_t> wake;
  };
  // Sums are unsigned and wrap: 2^64 - 1 plus 1000 gives 999. The result is then read as signed,
  // so the largest signed value plus 1 becomes the lowest. Seconds with a clock before 1970 give
  // no value.
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, 1000, std::nullopt},
      {"a time as it stands", 5, std::nullopt, 1000, 5},
      {"a time wins over seconds", 5, 60, 1000, 5},
      {"a time before 1970 by its bits", kMax, std::nullopt, 1000, -1},
      {"a time whatever the clock", 7, 60, -1, 7},
      {"seconds from now", std::nullopt, 60, 1000, 1060},
      {"seconds at 1970", std::nullopt, 0, 0, 0},
      {"seconds before 1970", std::nullopt, 60, -1, std::nullopt},
      {"the sum wraps", std::nullopt, kMax, 1000, 999},
      {"past the signed range", std::nullopt, 1, std::numeric_limits<std::int64_t>::max(), kLowest},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fenko::sys_utils::wake_time(c.time, c.seconds, c.now), c.wake) << c.name;
}

}  // namespace
