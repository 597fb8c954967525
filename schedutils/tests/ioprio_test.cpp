/*
 * Checks the packing of class and data against literal values, then the class names and the split
 * back into fields, including input beyond the normal ranges.
 */
#include "schedutils/ioprio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(IoprioValue, PackedInThirtyTwoBitsWithoutRangeChecks) {
  struct Case {
    std::optional<std::int32_t> io_class;
    std::optional<std::int32_t> data;
    std::uint32_t value;
  };
  // 9000 is 0x2328, whose bit 13 falls on the class: 0x4000 | 0x2328 is 0x6328, which would read
  // back as class 3.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0x4004},
      {std::nullopt, 7, 0x4007},
      {3, std::nullopt, 0x6004},
      {1, 0, 0x2000},
      {0, std::nullopt, 4},
      {std::nullopt, 9000, 0x4000 | 9000},  // the data runs into the class bits
      {-1, 0, 0xffffe000},
      {2, -1, 0xffffffff},
      {0x7fffffff, 0, 0xffffe000},  // the class wraps
      {INT32_MIN, 1, 1},
  };
  // -99 only marks a value not given in the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(fenko::schedutils::ioprio_value(c.io_class, c.data), c.value)
        << c.io_class.value_or(-99) << " " << c.data.value_or(-99);
}

TEST(IoprioValue, ClassNamesAndFields) {
  const std::string names[] = {"none", "realtime", "best-effort", "idle", "unknown", "unknown"};
  for (std::uint32_t c = 0; c < 6; ++c) EXPECT_EQ(fenko::schedutils::ioprio_class_name(c), names[c]);
  // The largest value shows that the name table is not indexed out of bounds.
  EXPECT_EQ(fenko::schedutils::ioprio_class_name(0xffffffff), "unknown");
  EXPECT_EQ(fenko::schedutils::ioprio_class(0x6007), 3u);
  EXPECT_EQ(fenko::schedutils::ioprio_data(0x6007), 7u);
  EXPECT_EQ(fenko::schedutils::ioprio_data(0x7fff), 0x1fffu);
}

}  // namespace
