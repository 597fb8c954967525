/*
 * Checks the little-endian loads and stores and the overflow-checked arithmetic against fixed
 * values. Loads are first compared with constants, then each store is read back through its
 * matching load, with guard bytes around the target to catch a write that is too wide. The
 * arithmetic runs from a table in both argument orders, then at the edges of narrower and signed
 * types.
 */
#include "fenko/bytes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

TEST(Bytes, LoadLittleEndian) {
  const std::array<std::uint8_t, 9> b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0xff};
  EXPECT_EQ(fenko::load_le16(b), 0x0201u);
  EXPECT_EQ(fenko::load_le32(b), 0x04030201u);
  // Eight of the nine bytes count; the trailing 0xff must not show up in the result.
  EXPECT_EQ(fenko::load_le64(b), 0x8807060504030201u);
  // From an offset, and with the top bit set in every position.
  EXPECT_EQ(fenko::load_le16(std::span(b).subspan(7)), 0xff88u);
  // Starts at 0x06, so the bytes 06 07 88 ff read as 0xff880706.
  EXPECT_EQ(fenko::load_le32(std::span(b).subspan(5)), 0xff880706u);
  const std::array<std::uint8_t, 8> ones = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(fenko::load_le64(ones), std::numeric_limits<std::uint64_t>::max());
}

TEST(Bytes, StoreThenLoad) {
  // Values on both sides of the 8, 16 and 32-bit limits, plus lone top bits, where a lost carry or
  // a sign extension would show.
  const std::vector<std::uint64_t> values = {0,
                                             1,
                                             0x80,
                                             0xff,
                                             0x100,
                                             0x8000,
                                             0xffff,
                                             0x10000,
                                             0x12345678,
                                             0x80000000,
                                             0xffffffff,
                                             0x100000000,
                                             0x0123456789abcdef,
                                             0x8000000000000000,
                                             std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t v : values) {
    SCOPED_TRACE(v);
    // Each store writes its own bytes only: the guard bytes around stay.
    std::array<std::uint8_t, 10> b;
    // Ten bytes leave one guard before the widest store and one after it. Refilling before each
    // width removes what the last store left.
    b.fill(0xAA);
    // The cast keeps the low half: 0x12345678 is stored as 0x5678, with 0x78 in b[1] and 0x56 in
    // b[2].
    fenko::store_le16(std::span(b).subspan(1), static_cast<std::uint16_t>(v));
    EXPECT_EQ(fenko::load_le16(std::span(b).subspan(1)), static_cast<std::uint16_t>(v));
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[3], 0xAA);
    // Looks at the raw byte, because a load and a store that shared the same wrong byte order
    // would still agree with each other.
    EXPECT_EQ(b[1], static_cast<std::uint8_t>(v));

    b.fill(0xAA);
    fenko::store_le32(std::span(b).subspan(1), static_cast<std::uint32_t>(v));
    EXPECT_EQ(fenko::load_le32(std::span(b).subspan(1)), static_cast<std::uint32_t>(v));
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[5], 0xAA);

    b.fill(0xAA);
    fenko::store_le64(std::span(b).subspan(1), v);
    EXPECT_EQ(fenko::load_le64(std::span(b).subspan(1)), v);
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[9], 0xAA);
    EXPECT_EQ(b[1], static_cast<std::uint8_t>(v));
    EXPECT_EQ(b[8], static_cast<std::uint8_t>(v >> 56));
  }
}

TEST(Bytes, CheckedArithmetic) {
  constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  // An empty product or sum means that the operation must report overflow.
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::optional<std::uint64_t> product;
    std::optional<std::uint64_t> sum;
  };
  // The pairs sit right at the limit: kMax64 / 512 is 2^55 - 1, whose product with 512 fits, while
  // one more gives exactly 2^64 and doesn't.
  const std::vector<Case> cases = {
      {0, 0, 0, 0},
      {0, kMax64, 0, kMax64},
      {1, kMax64, kMax64, std::nullopt},
      {2, kMax64 / 2, kMax64 - 1, kMax64 / 2 + 2},
      {2, kMax64 / 2 + 1, std::nullopt, kMax64 / 2 + 3},
      {kMax64 / 512, 512, kMax64 / 512 * 512, kMax64 / 512 + 512},
      {kMax64 / 512 + 1, 512, std::nullopt, kMax64 / 512 + 513},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 31, std::uint64_t{1} << 63,
       (std::uint64_t{1} << 32) + (std::uint64_t{1} << 31)},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::nullopt, std::uint64_t{1} << 33},
      {kMax64 - 1, 1, kMax64 - 1, kMax64},
      {kMax64, 1, kMax64, std::nullopt},
      {kMax64, kMax64, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(fenko::checked_mul(c.a, c.b), c.product);
    EXPECT_EQ(fenko::checked_mul(c.b, c.a), c.product);
    EXPECT_EQ(fenko::checked_add(c.a, c.b), c.sum);
    EXPECT_EQ(fenko::checked_add(c.b, c.a), c.sum);
  }
  // The type's own range decides.
  EXPECT_EQ(fenko::checked_mul<std::uint32_t>(65536, 65535), std::optional<std::uint32_t>(kMax32 - 65535));
  // 65536 * 65536 is 2^32, one above the 32-bit maximum.
  EXPECT_EQ(fenko::checked_mul<std::uint32_t>(65536, 65536), std::nullopt);
  EXPECT_EQ(fenko::checked_add<std::uint32_t>(kMax32, 0), std::optional<std::uint32_t>(kMax32));
  EXPECT_EQ(fenko::checked_add<std::uint32_t>(kMax32, 1), std::nullopt);
  EXPECT_EQ(fenko::checked_add<std::int32_t>(-5, 3), std::optional<std::int32_t>(-2));
  // Falling below the minimum counts as overflow too.
  EXPECT_EQ(fenko::checked_add<std::int32_t>(std::numeric_limits<std::int32_t>::min(), -1), std::nullopt);
  EXPECT_EQ(fenko::checked_mul<std::int32_t>(-65536, 32768),
            std::optional<std::int32_t>(std::numeric_limits<std::int32_t>::min()));
  // The result 2^31 is one too large, though -2^31 in the check above still fits.
  EXPECT_EQ(fenko::checked_mul<std::int32_t>(65536, 32768), std::nullopt);
}

}  // namespace
