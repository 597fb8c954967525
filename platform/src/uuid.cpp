#include "fenko/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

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
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
      uuid.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  if (byte != uuid.bytes.size() || high >= 0) return std::nullopt;
  return uuid;
}

}  // namespace

UuidVariant Uuid::variant() const {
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
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | (version & 0x0F) << 4);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
}

Uuid uuid_v4_from(const std::array<std::uint8_t, 16>& random) {
  Uuid uuid{random};
  set_version_and_variant(uuid, 4);
  return uuid;
}

Result<Uuid> new_uuid_v4() {
  std::array<std::uint8_t, 16> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    got += static_cast<std::size_t>(n);
  }
  return uuid_v4_from(random);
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
      if (!text.starts_with("urn:uuid:")) return std::nullopt;
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

}  // namespace fenko
