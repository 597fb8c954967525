/*
 * Checks the text conversions and the kernel set against tables of input and expected result.
 * Reading is tested with much malformed text, since the parsers give a value for everything.
 * Writing is tested together with reading back, so the two directions must agree. The last test
 * moves masks through cpu_set_t, including CPUs that a mask can't hold.
 */
#include "schedutils/cpuset.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TextCase {
  std::string text;
  std::uint64_t mask;
};

TEST(ParseMask, HexWithPrefixesOrTheEightFirstCpus) {
  const TextCase cases[] = {
      {"3", 0x3},
      {"0x0x3", 0x3},
      {"+3", 0x3},
      {"0x+3", 0x3},
      {"AbC", 0xabc},
      {"0", 0},
      {"0x0", 0},
      {"ffffffffffffffff", ~std::uint64_t{0}},
      {"0000000000000000000001", 1},  // leading zeros do not count against 64 bits
      {"10000000000000000", 0xff},    // 17 digits with a non-zero first digit
      {"0X3", 0xff},
      {"g", 0xff},
      {"", 0xff},
      {"0x", 0xff},
      {"+", 0xff},
      {"++3", 0xff},
      {"-3", 0xff},
      {" 3", 0xff},
      {"3 ", 0xff},
      {"00x3", 0xff},
      {"+0x3", 0xff},
  };
  // The brackets in the message make blank and empty texts visible.
  for (const auto& c : cases)
    EXPECT_EQ(fenko::schedutils::parse_mask(c.text), c.mask) << "text: [" << c.text << "]";
}

// Text that is no number counts as 0 only beside a "-": "x-y" is 0-0 and gives CPU 0, while "a,b"
// gives none. "70-80" becomes 70 to 63, which is empty.
TEST(ParseCpuList, ItemsAndRangesNeverFail) {
  const TextCase cases[] = {
      {"0-3,5,7", 0xaf},
      {" 1 , 2 ", 0x6},
      {"x-y", 0x1},
      {"-3", 0xf},
      {"5-", 0},
      {"70-80", 0},
      {"2-100", ~std::uint64_t{0} << 2},
      {"64", 0},
      {"63", std::uint64_t{1} << 63},
      {"0-63", ~std::uint64_t{0}},
      {"1-2-3", 0},
      {"3-1", 0},
      {" 2 - 4 ", 0x1c},
      {"+2", 0x4},
      {"+1-+2", 0x6},
      {"\u00a05\u3000", 0x20},  // Unicode white space is trimmed
      {",,1,,", 0x2},
      {"", 0},
      {"a,b", 0},
      {"99999999999999999999999-2", 0x7},  // a start beyond 64 bits counts as 0
      {"1-99999999999999999999999", 0},    // so does an end: 1 > 0
      {"0-99999999999999999999999", 0x1},
      {"18446744073709551615-63", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fenko::schedutils::parse_affinity_list(c.text), c.mask) << "text: [" << c.text << "]";
}

struct WriteCase {
  std::uint64_t mask;
  std::string list;
  std::string hex;
};

TEST(CpuSetText, WrittenForms) {
  const WriteCase cases[] = {
      {~std::uint64_t{0}, "0-63", "ffffffffffffffff"},
      {std::uint64_t{1} << 63, "63", "8000000000000000"},
      {std::uint64_t{3} << 62, "62-63", "c000000000000000"},
      {0x15, "0,2,4", "15"},
      {0xaf, "0-3,5,7", "af"},
      {0x18, "3-4", "18"},
      {0, "", "0"},
      {1, "0", "1"},
  };
  // The hex text also labels failures. Mask 0 reads back from an empty list, but needs the digit
  // "0" in hexadecimal, as empty mask text means 0xff.
  for (const auto& c : cases) {
    EXPECT_EQ(fenko::schedutils::mask_to_cpu_list(c.mask), c.list) << c.hex;
    EXPECT_EQ(fenko::schedutils::mask_to_hex(c.mask), c.hex) << c.hex;
    EXPECT_EQ(fenko::schedutils::parse_affinity_list(c.list), c.mask) << c.hex;
    EXPECT_EQ(fenko::schedutils::parse_mask(c.hex), c.mask) << c.hex;
  }
}

TEST(CpuSetText, KernelSetKeepsCpusZeroToSixtyThree) {
  const cpu_set_t all = fenko::schedutils::to_cpu_set(~std::uint64_t{0});
  // 128 bytes are 1024 bits, so CPU 1023 used below is the last one the set can hold.
  EXPECT_EQ(sizeof all, 128u);
  EXPECT_EQ(CPU_COUNT(&all), 64);
  EXPECT_FALSE(CPU_ISSET(64, &all));
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  CPU_SET(70, &set);
  CPU_SET(1023, &set);
  EXPECT_EQ(fenko::schedutils::to_mask(set), 1u);
  CPU_SET(63, &set);
  EXPECT_EQ(fenko::schedutils::to_mask(set), (std::uint64_t{1} << 63) | 1);
  const cpu_set_t back = fenko::schedutils::to_cpu_set(0xaf);
  EXPECT_EQ(fenko::schedutils::to_mask(back), 0xafu);
  // 0xaf has bits 0 to 3, 5 and 7: six CPUs.
  EXPECT_EQ(CPU_COUNT(&back), 6);
}

}  // namespace
