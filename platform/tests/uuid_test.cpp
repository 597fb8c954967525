#include "fenko/uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using fenko::parse_uuid;
using fenko::Uuid;
using fenko::UuidVariant;

constexpr std::string_view kText = "0123abcd-4567-89ef-0123-456789abcdef";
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
    EXPECT_EQ(parsed->text(), kText);
  }
}

TEST(Uuid, RejectedForms) {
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
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(fenko::uuid_v4_from(ones).text(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(fenko::uuid_v4_from(zeros).text(), "00000000-0000-4000-8000-000000000000");
}

TEST(Uuid, SetVersionKeepsOtherBits) {
  Uuid u = *parse_uuid("12345678-9abc-def0-1234-56789abcdef0");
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
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);
    EXPECT_EQ(parse_uuid(text), *u);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
