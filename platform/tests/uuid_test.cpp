/*
 * Checks reading, writing and making UUIDs. Parsed forms are compared with one reference value,
 * and the generators are tested twice: the functions that take fixed bytes or times against exact
 * text, and those that use randomness or the clock against their properties. Text positions and
 * byte positions both matter here, since the version sits in byte 6 and the variant in byte 8.
 */
#include "fenko/uuid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using fenko::parse_uuid;
using fenko::Uuid;
using fenko::UuidVariant;

constexpr std::string_view kText = "0123abcd-4567-89ef-0123-456789abcdef";
// The same value as kText, with the bytes in the order in which the text shows them. The two have
// to be changed together.
constexpr Uuid kBytes{
    {0x01, 0x23, 0xab, 0xcd, 0x45, 0x67, 0x89, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

TEST(Uuid, AcceptedFormsGiveTheSameBytes) {
  const std::vector<std::string> forms = {
      "0123abcd-4567-89ef-0123-456789abcdef",
      "0123ABCD-4567-89EF-0123-456789ABCDEF",
      "0123aBcD-4567-89eF-0123-456789AbCdEf",
      "0123abcd456789ef0123456789abcdef",
      "0123ABCD456789EF0123456789ABCDEF",
      "{0123abcd-4567-89ef-0123-456789abcdef}",
      "{0123ABCD-4567-89EF-0123-456789ABCDEF}",
      "urn:uuid:0123abcd-4567-89ef-0123-456789abcdef",
      "urn:uuid:0123ABCD-4567-89EF-0123-456789ABCDEF",
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    auto parsed = parse_uuid(form);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, kBytes);
    // The text is the same for all accepted forms: case, braces and prefix of the input are not
    // remembered.
    EXPECT_EQ(parsed->text(), kText);
  }
}

TEST(Uuid, RejectedForms) {
  // Several rows have an accepted length, 32 or 36, and fail on a single byte or on the place of a
  // hyphen, so a check of the length is not enough. Digits may be in either case, but the
  // "urn:uuid:" prefix may not.
  const std::vector<std::string> forms = {
      "",
      "not-a-uuid",
      "0123abcd-4567-89ef-0123-456789abcde",     // 35
      "0123abcd-4567-89ef-0123-456789abcdef0",   // 37
      "0123abcd-4567-89ef0-123-456789abcdef",    // hyphen in the wrong place
      "0123abcd-4567-89ef-0123-456789abcdeg",    // not a digit
      "0123abcd+4567-89ef-0123-456789abcdef",    // wrong separator
      "0123abcd456789ef0123456789abcdeg",        // 32, not a digit
      "0123abcd-456789ef0123456789abcdef",       // 33
      "0123abcd-4567-89ef-0123456789abcdef-",    // 36, hyphens moved
      "{0123abcd-4567-89ef-0123-456789abcdef)",  // wrong closing brace
      "[0123abcd-4567-89ef-0123-456789abcdef]",
      "{0123abcd456789ef0123456789abcdef}",  // braces need the hyphens
      "URN:UUID:0123abcd-4567-89ef-0123-456789abcdef",
      "urn:uuid:0123abcd456789ef0123456789abcdef",
      "urn:uuid:{0123abcd-4567-89ef-0123-456789a}",
      " 0123abcd456789ef0123456789abcdef",
      "0x123abcd456789ef0123456789abcdef",
      "0123abcd-4567-89ef-0123-456789abcd\xc3\xa9",  // 36 bytes, not digits
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    EXPECT_FALSE(parse_uuid(form).has_value());
  }
}

TEST(Uuid, TextForm) {
  EXPECT_EQ(Uuid{}.text(), "00000000-0000-0000-0000-000000000000");
  Uuid all;
  all.bytes.fill(0xFF);
  EXPECT_EQ(all.text(), "ffffffff-ffff-ffff-ffff-ffffffffffff");
  EXPECT_EQ(kBytes.text(), kText);
}

TEST(Uuid, VariantAndVersion) {
  struct Case {
    std::string text;
    UuidVariant variant;
    unsigned version;
    bool nil;
  };
  // The variant is read from the top bits of byte 8, the start of the fourth group: 7f is 0xxx, 80
  // to bf is 10xx, c0 to df is 110x, and e0 is 111x. The version is the first digit of the third
  // group and is reported whatever the variant is. Only a value with all bits zero is nil.
  const std::vector<Case> cases = {
      {"00000000-0000-0000-0000-000000000000", UuidVariant::ncs, 0, true},
      {"00000000-0000-0000-7f00-000000000000", UuidVariant::ncs, 0, false},
      {"00000000-0000-1000-8000-000000000000", UuidVariant::rfc4122, 1, false},
      {"00000000-0000-4000-bfff-000000000000", UuidVariant::rfc4122, 4, false},
      {"00000000-0000-7000-c000-000000000000", UuidVariant::microsoft, 7, false},
      {"00000000-0000-8000-dfff-000000000000", UuidVariant::microsoft, 8, false},
      {"00000000-0000-f000-e000-000000000000", UuidVariant::future, 15, false},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", UuidVariant::future, 15, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto u = parse_uuid(c.text);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->variant(), c.variant);
    EXPECT_EQ(u->version(), c.version);
    EXPECT_EQ(u->is_nil(), c.nil);
  }
}

TEST(Uuid, VersionFourFromBytesSetsOnlyVersionAndVariantBits) {
  // All ones show which bits are cleared and all zeros which are set: byte 6 turns from ff to 4f
  // and from 00 to 40, byte 8 from ff to bf and from 00 to 80.
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(fenko::uuid_v4_from(ones).text(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(fenko::uuid_v4_from(zeros).text(), "00000000-0000-4000-8000-000000000000");
}

TEST(Uuid, SetVersionKeepsOtherBits) {
  Uuid u = *parse_uuid("12345678-9abc-def0-1234-56789abcdef0");
  // Byte 6 goes from de to 1e, keeping its low digit. Byte 8 is 12, binary 00010010; with the top
  // two bits set to 10 it becomes 92.
  fenko::set_version_and_variant(u, 1);
  EXPECT_EQ(u.text(), "12345678-9abc-1ef0-9234-56789abcdef0");
}

TEST(Uuid, NewRandomUuidsAreVersionFourAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto u = fenko::new_uuid_v4();
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->version(), 4u);
    EXPECT_EQ(u->variant(), UuidVariant::rfc4122);
    std::string text = u->text();
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    // Position 19 starts the fourth group. Its top two bits are 10, which leaves only the digits
    // 8, 9, a and b.
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);
    EXPECT_EQ(parse_uuid(text), *u);
    seen.insert(text);
  }
  // With 122 random bits a repeat among 64 values is practically impossible, so a smaller set
  // means that the values are not random.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, TimeBasedFromFixedTimes) {
  struct TimeCase {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::string text;
  };
  // The time counts steps of 100 ns from 1582-10-15, so the last row has zero time fields and 99
  // ns change nothing. The lowest 32 bits come first in the text: one second adds 10,000,000, hex
  // 989680, and 13814000 becomes 1419d680.
  const std::vector<TimeCase> cases = {
      {0, 0, "13814000-1dd2-11b2-8000-46656e6b6f31"},
      {0, 99, "13814000-1dd2-11b2-8000-46656e6b6f31"},  // same 100-ns interval
      {0, 100, "13814001-1dd2-11b2-8000-46656e6b6f31"},
      {1, 0, "1419d680-1dd2-11b2-8000-46656e6b6f31"},
      {1700000000, 123456789, "04c29687-833b-11ee-8000-46656e6b6f31"},
      {-12219292800, 0, "00000000-0000-1000-8000-46656e6b6f31"},  // 1582-10-15
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Uuid u = fenko::uuid_v1_from(c.seconds, c.nanoseconds, fenko::kTimeUuidNode);
    EXPECT_EQ(u.text(), c.text);
    EXPECT_EQ(u.version(), 1u);
    EXPECT_EQ(u.variant(), UuidVariant::rfc4122);
  }
}

TEST(Uuid, TimeBasedNodeFillsTheLastSixBytes) {
  const std::array<std::uint8_t, 6> node = {0xff, 0x00, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(fenko::uuid_v1_from(0, 0, node).text(), "13814000-1dd2-11b2-8000-ff0012345678");
}

TEST(Uuid, TimeBasedFromTheClockIsNearNow) {
  const auto before = std::chrono::system_clock::now();
  const auto u = fenko::new_uuid_v1();
  ASSERT_TRUE(u.has_value());
  const std::string text = u->text();
  EXPECT_EQ(text[14], '1');
  EXPECT_EQ(text.substr(19), "8000-46656e6b6f31");
  // Back from the time fields to seconds since 1970.
  std::uint64_t ticks = 0;
  // The time fields are stored with the low part first, so the rebuild starts at the high part in
  // bytes 6 and 7, then takes 4 and 5, then 0 to 3. The mask has to come before the further
  // shifts, while the version digit is still in the top four of 16 bits.
  for (int i : {6, 7}) ticks = ticks << 8 | u->bytes[static_cast<std::size_t>(i)];
  ticks &= 0x0FFF;
  for (int i : {4, 5, 0, 1, 2, 3}) ticks = ticks << 8 | u->bytes[static_cast<std::size_t>(i)];
  // The constant is the count of 100-ns steps at the start of 1970, the same digits as in the row
  // for second 0 above: 1b2, 1dd2, 13814000.
  const auto seconds = static_cast<std::int64_t>((ticks - 0x01B21DD213814000ULL) / 10'000'000U);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
  // The clock was read before the UUID was made, so a few seconds are allowed for a slow run.
  EXPECT_LE(std::abs(seconds - now), 5);
}

}  // namespace
