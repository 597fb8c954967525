#include "common/format_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(FormatSize, Steps) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "0B"},
      {512, "512B"},
      {1023, "1023B"},
      {1024, "1K"},
      {1025, "1.0K"},  // not whole: one decimal even when it rounds to .0
      {1536, "1.5K"},
      {1280, "1.2K"},        // 1.25: tie to even
      {1792, "1.8K"},        // 1.75: tie to even
      {1048575, "1024.0K"},  // rounding is not carried into the next unit
      {1048576, "1M"},
      {3145728, "3M"},
      {1023ull << 30, "1023G"},
      {1000000000000ull, "931.3G"},
      {1ull << 40, "1T"},
      {1ull << 50, "1P"},
      {(1ull << 50) + (1ull << 49), "1.5P"},
      {1ull << 60, "1.0E"},
      {(1ull << 60) - 1, "1.0E"},  // rounds up to 2^60 as a double
      {UINT64_MAX, "16.0E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(fenko::format_size(c.bytes), c.text);
  }
}

}  // namespace
