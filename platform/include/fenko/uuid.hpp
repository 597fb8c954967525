// UUIDs: the 16 stored bytes, their text form, parsing, new random
// (version 4) UUIDs from the kernel's random source, and time-based
// (version 1) UUIDs from the real-time clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko {

// The variant field: the top bits of byte 8.
enum class UuidVariant {
  ncs,        // 0xx
  rfc4122,    // 10x
  microsoft,  // 110
  future,     // 111
};

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // The version number: the high four bits of byte 6 (0 to 15).
  unsigned version() const { return bytes[6] >> 4; }
  UuidVariant variant() const;
  bool is_nil() const;

  // The text form: 36 characters, the bytes in stored order as lower-case
  // hexadecimal in groups of 8-4-4-4-12 joined by "-".
  std::string text() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

// Stamps a version number into byte 6 and the RFC 4122 variant (binary 10)
// into byte 8, keeping every other bit.
void set_version_and_variant(Uuid& uuid, unsigned version);

// A version 4 UUID made from these 16 random bytes.
Uuid uuid_v4_from(const std::array<std::uint8_t, 16>& random);
// A version 4 UUID from the kernel's random source (getrandom); the error is
// that of the system call.
Result<Uuid> new_uuid_v4();

// The node of every time-based UUID made here: six fixed bytes in place of a
// network hardware address.
inline constexpr std::array<std::uint8_t, 6> kTimeUuidNode = {'F', 'e', 'n', 'k', 'o', '1'};

// A version 1 UUID for this time (seconds since 1970-01-01 00:00:00 UTC and
// the nanoseconds within that second): the count of 100-nanosecond intervals
// since 1582-10-15 00:00:00 UTC in the time fields (low 32 bits, middle 16,
// high 12 under the version number), clock sequence 0 under the RFC 4122
// variant bits, and the node in the last six bytes. Two times in the same
// 100-nanosecond interval give the same UUID.
Uuid uuid_v1_from(std::int64_t seconds, std::uint32_t nanoseconds, const std::array<std::uint8_t, 6>& node);
// A version 1 UUID of the current real-time clock and kTimeUuidNode; the error
// is that of reading the clock.
Result<Uuid> new_uuid_v1();

// Accepts, with upper- or lower-case hexadecimal digits:
//   32 digits without separators,
//   the text form (hyphens at positions 8, 13, 18 and 23),
//   the text form between "{" and "}",
//   "urn:uuid:" (lower case) followed by the text form.
// Two digits make one byte, the first the high half. Anything else: no value.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace fenko
