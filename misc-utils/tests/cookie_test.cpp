// The cookie's digits from fixed word sources.
#include "misc-utils/cookie.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using fenko::misc_utils::cookie::cookie_from_words;
using fenko::misc_utils::cookie::kWords;

TEST(Cookie, EachWordGivesItsLowFourBits) {
  std::array<std::uint32_t, kWords> words{};
  for (std::size_t i = 0; i < kWords; ++i)
    words[i] = static_cast<std::uint32_t>(i) | 0xABCDEF00U | static_cast<std::uint32_t>(i) << 4;
  EXPECT_EQ(cookie_from_words(words), "0123456789abcdef0123456789abcdef");
  words.fill(0xFFFFFFF0U);
  EXPECT_EQ(cookie_from_words(words), std::string(32, '0'));
  words.fill(0x0000000FU);
  EXPECT_EQ(cookie_from_words(words), std::string(32, 'f'));
}

TEST(Cookie, EveryDigitEquallyOftenAtEveryPosition) {
  // A counting word source: over 16 * 2^8 cookies the words run through every
  // value of their low 12 bits at each position, so each digit must come up
  // equally often at each position.
  std::array<std::array<unsigned, 16>, kWords> counts{};
  std::uint32_t next = 0x12345000U;
  constexpr unsigned kCookies = 16 * 256;
  for (unsigned c = 0; c < kCookies; ++c) {
    std::array<std::uint32_t, kWords> words{};
    for (auto& w : words) w = next + c * 7U;  // odd step: every residue mod 16 in turn
    const std::string cookie = cookie_from_words(words);
    ASSERT_EQ(cookie.size(), kWords);
    for (std::size_t i = 0; i < kWords; ++i) {
      const char d = cookie[i];
      const unsigned v = d <= '9' ? static_cast<unsigned>(d - '0') : static_cast<unsigned>(d - 'a' + 10);
      ASSERT_LT(v, 16u);
      ++counts[i][v];
    }
    next += 0x100;
  }
  for (const auto& position : counts)
    for (unsigned n : position) EXPECT_EQ(n, kCookies / 16);
}

TEST(Cookie, NewCookiesAreHexAndDiffer) {
  const auto a = fenko::misc_utils::cookie::new_cookie();
  const auto b = fenko::misc_utils::cookie::new_cookie();
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

}  // namespace
