// The partition range partx takes.
#include "disk-utils/partition_range.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fenko::disk_utils::partx::parse_range;
using fenko::disk_utils::partx::Range;

// One number stands for both ends, so "2" gives {2, 2}. Just the form is checked here: "3:1" and
// "0:0" parse, which leaves order and zero to the caller.
TEST(PartitionRange, Texts) {
  struct Case {
    std::string text;
    std::optional<Range> range;
  };
  // Each side must be a strict 32-bit decimal with at most one plus sign. A colon needs a number
  // on both sides, so open ranges such as "1:" are refused.
  const std::vector<Case> cases = {
      {"2", Range{2, 2}},           {"1:3", Range{1, 3}},
      {"3:1", Range{3, 1}},         {"0:0", Range{0, 0}},
      {"+1:+2", Range{1, 2}},       {"4294967295:4294967295", Range{4294967295U, 4294967295U}},
      {"4294967296", std::nullopt}, {"1:4294967296", std::nullopt},
      {"", std::nullopt},           {":", std::nullopt},
      {"1:", std::nullopt},         {":3", std::nullopt},
      {"1:2:3", std::nullopt},      {"-1", std::nullopt},
      {" 1", std::nullopt},         {"1 ", std::nullopt},
      {"0x1", std::nullopt},        {"++1", std::nullopt},
      {"1-3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_range(c.text), c.range);
  }
}

}  // namespace
