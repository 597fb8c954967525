/*
 * Checks the deadline arithmetic: a timeout in whole seconds is added to a start time, and a later
 * clock reading is compared with the result. A missing timeout, or a sum past the signed 64-bit
 * range, means no deadline.
 */
#include "sys-utils/wait_deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(WaitDeadline, SecondsAddedOrNoDeadline) {
  struct Case {
    std::int64_t now;
    std::optional<std::uint64_t> timeout;
    std::optional<std::int64_t> deadline;
  };
  // The limit is exact: from 100, a timeout of kMax - 100 lands on kMax, while kMax - 99 would
  // pass it and gives none.
  const Case cases[] = {
      {100, std::nullopt, std::nullopt},
      {100, 0, 100},
      {100, 5, 105},
      {0, static_cast<std::uint64_t>(kMax), kMax},
      {1, static_cast<std::uint64_t>(kMax), std::nullopt},
      {100, static_cast<std::uint64_t>(kMax) - 100, kMax},
      {100, static_cast<std::uint64_t>(kMax) - 99, std::nullopt},
      {100, std::numeric_limits<std::uint64_t>::max(), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto d = fenko::sys_utils::wait_deadline({.tv_sec = c.now, .tv_nsec = 7}, c.timeout);
    // Stops the test on a mismatch, so `*c.deadline` below is read only when it holds a value.
    ASSERT_EQ(d.has_value(), c.deadline.has_value()) << c.now << " " << c.timeout.value_or(0);
    if (d) {
      EXPECT_EQ(d->tv_sec, *c.deadline);
      EXPECT_EQ(d->tv_nsec, 7);
    }
  }
}

TEST(WaitDeadline, ReachedAtOrAfter) {
  const timespec deadline{.tv_sec = 10, .tv_nsec = 500};
  // Seconds are compared first: 999 nanoseconds exceed 500, but second 9 is still before second
  // 10.
  EXPECT_FALSE(fenko::sys_utils::deadline_reached({.tv_sec = 9, .tv_nsec = 999}, deadline));
  EXPECT_FALSE(fenko::sys_utils::deadline_reached({.tv_sec = 10, .tv_nsec = 499}, deadline));
  EXPECT_TRUE(fenko::sys_utils::deadline_reached({.tv_sec = 10, .tv_nsec = 500}, deadline));
  EXPECT_TRUE(fenko::sys_utils::deadline_reached({.tv_sec = 11, .tv_nsec = 0}, deadline));
}

}  // namespace
