// Little-endian fields in byte buffers, and arithmetic that reports overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fenko {

// The unsigned little-endian value of the first 2, 4 or 8 bytes of `b`,
// which must hold that many.
inline std::uint16_t load_le16(std::span<const std::uint8_t> b) {
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t load_le32(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint64_t load_le64(std::span<const std::uint8_t> b) {
  return static_cast<std::uint64_t>(load_le32(b)) |
         (static_cast<std::uint64_t>(load_le32(b.subspan(4))) << 32);
}

// Writes the value into the first 2, 4 or 8 bytes of `b`.
inline void store_le16(std::span<std::uint8_t> b, std::uint16_t v) {
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_le32(std::span<std::uint8_t> b, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_le64(std::span<std::uint8_t> b, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// a * b and a + b, or no value when the result does not fit in T.
template <typename T>
std::optional<T> checked_mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <typename T>
std::optional<T> checked_add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

}  // namespace fenko
