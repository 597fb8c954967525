/*
 * Builds, prints and parses 16-byte UUIDs. New ones are made from random bytes (version 4) or from
 * the clock and a fixed node (version 1); both ways end in one helper that stamps version and
 * variant over the finished bytes. Parsing picks a layout by length, strips any wrapping and hands
 * the digits to a single strict reader.
 */
#include "fenko/uuid.hpp"

#include <time.h>

#include <cerrno>
#include <cstddef>

#include "fenko/random.hpp"

namespace fenko {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 32 hexadecimal digits, with "-" allowed only where `hyphenated`
// says and required there.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid uuid;
  std::size_t byte = 0;
  // The first digit of a pair waits here; -1 means none is waiting.
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these indexes.
    bool hyphen_place = hyphenated && (i == 8 || i == 13 || i == 18 || i == 23);
    if (hyphen_place) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    int v = hex_value(text[i]);
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      // "4" then "1" gives 0x41. The index isn't checked here: parse_uuid passes 32 plain or 36
      // hyphenated characters, which keeps it below 16.
      uuid.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  if (byte != uuid.bytes.size() || high >= 0) return std::nullopt;
  return uuid;
}

}  // namespace

UuidVariant Uuid::variant() const {
  // The leading bits decide: 0 is ncs, 10 rfc4122, 110 microsoft, 111 future. So 0x80 to 0xBF is
  // rfc4122.
  std::uint8_t b = bytes[8];
  if ((b & 0x80) == 0) return UuidVariant::ncs;
  if ((b & 0x40) == 0) return UuidVariant::rfc4122;
  if ((b & 0x20) == 0) return UuidVariant::microsoft;
  return UuidVariant::future;
}

bool Uuid::is_nil() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

std::string Uuid::text() const {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHexDigits[bytes[i] >> 4]);
    out.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  return out;
}

void set_version_and_variant(Uuid& uuid, unsigned version) {
  // The low four bits survive: 0xAB with version 4 becomes 0x4B.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | (version & 0x0F) << 4);
  // Sets the top bits to 10, so 0xFF becomes 0xBF.
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
}

Uuid uuid_v4_from(const std::array<std::uint8_t, 16>& random) {
  Uuid uuid{random};
  set_version_and_variant(uuid, 4);
  return uuid;
}

Result<Uuid> new_uuid_v4() {
  std::array<std::uint8_t, 16> random{};
  FENKO_TRY(random_bytes(random));
  return uuid_v4_from(random);
}

Uuid uuid_v1_from(std::int64_t seconds, std::uint32_t nanoseconds, const std::array<std::uint8_t, 6>& node) {
  // 100-nanosecond intervals from 1582-10-15 to 1970-01-01.
  constexpr std::uint64_t kGregorianOffset = 0x01B21DD213814000ULL;
  // Unsigned arithmetic: times outside the 60-bit range wrap instead of
  // overflowing.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(seconds) * 10'000'000U + nanoseconds / 100U + kGregorianOffset;
  // At 1970-01-01 the ticks equal the offset, which splits into 0x13814000, 0x1DD2 and 0x1B2. With
  // the version added, the text starts 13814000-1dd2-11b2.
  const auto time_low = static_cast<std::uint32_t>(ticks);
  const auto time_mid = static_cast<std::uint16_t>(ticks >> 32);
  const auto time_high = static_cast<std::uint16_t>((ticks >> 48) & 0x0FFF);
  Uuid uuid;
  uuid.bytes[0] = static_cast<std::uint8_t>(time_low >> 24);
  uuid.bytes[1] = static_cast<std::uint8_t>(time_low >> 16);
  uuid.bytes[2] = static_cast<std::uint8_t>(time_low >> 8);
  uuid.bytes[3] = static_cast<std::uint8_t>(time_low);
  uuid.bytes[4] = static_cast<std::uint8_t>(time_mid >> 8);
  uuid.bytes[5] = static_cast<std::uint8_t>(time_mid);
  uuid.bytes[6] = static_cast<std::uint8_t>(time_high >> 8);
  uuid.bytes[7] = static_cast<std::uint8_t>(time_high);
  // Clock sequence 0 in bytes 8 and 9.
  for (std::size_t i = 0; i < node.size(); ++i) uuid.bytes[10 + i] = node[i];
  // Must follow the writes above, as storing byte 6 afterwards would wipe out the version.
  set_version_and_variant(uuid, 1);
  return uuid;
}

Result<Uuid> new_uuid_v1() {
  struct timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return os_error();
  return uuid_v1_from(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec), kTimeUuidNode);
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case 36:
      return parse_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_digits(text.substr(1, 36), true);
    case 45:
      // The prefix takes 9 of the 45 characters and must be in lower case; the digits may be in
      // either case.
      if (!text.starts_with("urn:uuid:")) return std::nullopt;
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

}  // namespace fenko
