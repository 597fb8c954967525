/*
 * Tests the two pure functions behind the clamp options, without any system call:
 * clamp_out_of_range, which finds the first unacceptable value of a request, and apply_clamps,
 * which turns a record as read into the one to write. Both are driven by tables of requests in
 * which an omitted bound stays unset.
 */
#include "schedutils/sched_attr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using fenko::schedutils::ClampRequest;
using fenko::schedutils::sched_attr;

TEST(ClampRange, MinIsCheckedFirstAndBothBoundsAreInclusive) {
  struct Case {
    std::string name;
    ClampRequest request;
    std::optional<std::uint32_t> bad;
  };
  // The result is the offending value itself, or no value when the request is acceptable. With
  // 3000 and 2000 both too high, 3000 is returned because the minimum is looked at first.
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"0 and 1024", {.min = 0, .max = 1024}, std::nullopt},
      {"1024 above 0 is the kernel's business", {.min = 1024, .max = 0}, std::nullopt},
      {"min 1025", {.min = 1025}, 1025},
      {"max 2000", {.max = 2000}, 2000},
      {"min before max", {.min = 3000, .max = 2000}, 3000},
      {"reset does not skip the check", {.min = 2000, .reset = true}, 2000},
      {"largest", {.max = 4294967295u}, 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(fenko::schedutils::clamp_out_of_range(c.request), c.bad) << c.name;
}

// The numeric fields all differ, so a swapped or lost one shows. Size 48 is a record without the
// clamp fields, and flag 0x100 is unrelated to clamps and has to survive.
sched_attr as_read() {
  return sched_attr{.size = 48,
                    .sched_policy = 3,
                    .sched_flags = 0x1 | 0x40 | 0x100,
                    .sched_nice = 5,
                    .sched_priority = 7,
                    .sched_runtime = 11,
                    .sched_deadline = 13,
                    .sched_period = 17,
                    .sched_util_min = 19,
                    .sched_util_max = 23};
}

TEST(ApplyClamps, OnlyTheClampFieldsAndFlagsChange) {
  struct Case {
    std::string name;
    ClampRequest request;
    std::uint64_t flags;
    std::uint32_t util_min;
    std::uint32_t util_max;
  };
  // Starting from 0x141, a minimum adds 0x20 and gives 0x161. A maximum adds 0x40, which is
  // already set, so the flags stay 0x141. Reset removes 0x60, leaving 0x101.
  const Case cases[] = {
      {"command alone: as read", {}, 0x141, 19, 23},
      {"min", {.min = 100}, 0x161, 100, 23},
      {"max", {.max = 900}, 0x141, 19, 900},
      {"both", {.min = 0, .max = 1024}, 0x161, 0, 1024},
      {"reset clears both flags", {.reset = true}, 0x101, 0, 1024},
      {"reset wins over min and max", {.min = 100, .max = 200, .reset = true}, 0x101, 0, 1024},
  };
  for (const auto& c : cases) {
    const sched_attr out = fenko::schedutils::apply_clamps(as_read(), c.request);
    // The size becomes 56 even for the empty request, the one difference from the record as read.
    EXPECT_EQ(out.size, 56u) << c.name;
    EXPECT_EQ(out.sched_policy, 3u) << c.name;
    EXPECT_EQ(out.sched_flags, c.flags) << c.name;
    EXPECT_EQ(out.sched_nice, 5) << c.name;
    EXPECT_EQ(out.sched_priority, 7u) << c.name;
    EXPECT_EQ(out.sched_runtime, 11u) << c.name;
    EXPECT_EQ(out.sched_deadline, 13u) << c.name;
    EXPECT_EQ(out.sched_period, 17u) << c.name;
    EXPECT_EQ(out.sched_util_min, c.util_min) << c.name;
    EXPECT_EQ(out.sched_util_max, c.util_max) << c.name;
  }
}

}  // namespace
