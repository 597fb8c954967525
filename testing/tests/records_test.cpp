/*
 * Builds login, last-login and login-failure records from named fields and checks the raw bytes at
 * fixed offsets. Numbers are read back in little-endian order, and short strings must be padded
 * with NUL bytes to the width of their field. Negative values show that the sign fills the whole
 * field, and a string one byte too long must throw instead of being cut.
 */
#include "fenko/testing/records.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fenko/testing/bytes.hpp"

namespace {

using fenko::testing::read_le32;

TEST(Records, LoginRecordLayout) {
  const std::string r = fenko::testing::utmp_record({.type = -2,
                                                     .gap = 0x0102,
                                                     .pid = 70000,
                                                     .line = "pts/0",
                                                     .id = "ts/0",
                                                     .user = "root",
                                                     .host = std::string(256, 'h'),
                                                     .exit_termination = 3,
                                                     .exit_status = -1,
                                                     .session = 9,
                                                     .seconds = -1,
                                                     .microseconds = 5,
                                                     .address = {1, 2, 3, 4},
                                                     .reserved = "z"});
  ASSERT_EQ(r.size(), 384u);
  // Type -2 is 0xfffe in 16 bits, so it is stored as fe ff; the gap 0x0102 follows as 02 01.
  EXPECT_EQ(r.substr(0, 4), std::string("\xfe\xff\x02\x01", 4));
  EXPECT_EQ(read_le32(r, 4), 70000u);
  EXPECT_EQ(r.substr(8, 32), "pts/0" + std::string(27, '\0'));
  EXPECT_EQ(r.substr(40, 4), "ts/0");
  EXPECT_EQ(r.substr(44, 32), "root" + std::string(28, '\0'));
  // A string of exactly 256 bytes fills its field, with no room for a NUL after it.
  EXPECT_EQ(r.substr(76, 256), std::string(256, 'h'));
  // Two 16-bit values share this word: 3 in the low half and -1, as 0xffff, in the high half.
  EXPECT_EQ(read_le32(r, 332), 0xffff0003u);
  EXPECT_EQ(read_le32(r, 336), 9u);
  EXPECT_EQ(read_le32(r, 340), 0xffffffffu);
  EXPECT_EQ(read_le32(r, 344), 5u);
  EXPECT_EQ(read_le32(r, 360), 4u);
  EXPECT_EQ(r.substr(364), "z" + std::string(19, '\0'));
  EXPECT_THROW(fenko::testing::utmp_record({.user = std::string(33, 'u')}), std::invalid_argument);
}

TEST(Records, LastLoginAndFailureLayouts) {
  const std::string last = fenko::testing::lastlog_record({.time = -2, .line = "tty1", .host = "ws7"});
  ASSERT_EQ(last.size(), 292u);
  EXPECT_EQ(read_le32(last, 0), 0xfffffffeu);
  EXPECT_EQ(last.substr(4, 5), std::string("tty1\0", 5));
  EXPECT_EQ(last.substr(36, 4), std::string("ws7\0", 4));

  const std::string fail = fenko::testing::faillog_record(
      {.failures = -1, .maximum = 5, .line = "123456789012", .time = -3, .rest = 7});
  ASSERT_EQ(fail.size(), 32u);
  EXPECT_EQ(fail.substr(0, 4), std::string("\xff\xff\x05\x00", 4));
  EXPECT_EQ(fail.substr(4, 12), "123456789012");
  // Time is eight bytes wide here, so -3 is fd followed by seven ff bytes.
  EXPECT_EQ(fail.substr(16, 8), "\xfd" + std::string(7, '\xff'));
  EXPECT_EQ(read_le32(fail, 24), 7u);
  EXPECT_THROW(fenko::testing::faillog_record({.line = std::string(13, 'l')}), std::invalid_argument);
}

}  // namespace
