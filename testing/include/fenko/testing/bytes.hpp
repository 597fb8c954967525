// Little-endian fields as the bytes of a text, for building expected images
// and reading back what a program wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fenko/bytes.hpp"

namespace fenko::testing {

// The 2 or 4 bytes of `v`, least significant first.
inline std::string le16(std::uint16_t v) {
  std::uint8_t b[2];
  store_le16(b, v);
  return {reinterpret_cast<const char*>(b), sizeof b};
}
inline std::string le32(std::uint32_t v) {
  std::uint8_t b[4];
  store_le32(b, v);
  return {reinterpret_cast<const char*>(b), sizeof b};
}

// The field at byte `at` of `s`, which must hold its 4 bytes.
inline std::uint32_t read_le32(std::string_view s, std::size_t at) {
  return load_le32(std::span(reinterpret_cast<const std::uint8_t*>(s.data()) + at, 4));
}

// Overwrites the 4 bytes at `at` of `s` with the field.
inline void put_le32(std::string& s, std::size_t at, std::uint32_t v) {
  s.replace(at, 4, le32(v));
}

}  // namespace fenko::testing
