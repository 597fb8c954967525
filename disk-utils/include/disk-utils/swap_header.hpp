// The version-1 swap area header.
//
// Numbers are unsigned 32-bit little-endian, offsets in bytes from the start of
// the device or file:
//   0     1024  boot area (never written)
//   1024  4     version (1)
//   1028  4     last page: index of the last whole page of the area
//   1032  4     bad-page count (0)
//   1036  16    UUID, bytes in text-form order
//   1052  16    label, UTF-8, zero-filled; no terminating zero when 16 bytes long
//   page size - 10  10  signature "SWAPSPACE2"
// Every other byte of the device or file is left as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"
#include "fenko/uuid.hpp"

namespace fenko::disk_utils::swap {

inline constexpr std::uint64_t kVersionOffset = 1024;
inline constexpr std::uint64_t kUuidOffset = 1036;
inline constexpr std::uint64_t kLabelOffset = 1052;
inline constexpr std::size_t kLabelSize = 16;
inline constexpr std::string_view kSignature = "SWAPSPACE2";
inline constexpr std::uint32_t kVersion = 1;

// Readers take the header as one 4096-byte block from byte 1024 and look for
// the signature at 4086, that is, they assume 4096-byte pages.
inline constexpr std::uint64_t kBlockOffset = 1024;
inline constexpr std::size_t kBlockSize = 4096;
inline constexpr std::uint64_t kReadSignatureOffset = 4086;

using LabelField = std::array<std::uint8_t, kLabelSize>;

// The first 16 bytes of the label, the rest zero. A cut may split a
// multi-byte character.
LabelField label_field(std::string_view label);

// The last-page field for an area of `size_bytes`: whole pages minus one, 0
// when there is no whole page, and at most 4294967295.
std::uint32_t last_page(std::uint64_t size_bytes, std::uint64_t page_size);

struct NewHeader {
  std::uint32_t last_page = 0;
  Uuid uuid;
  LabelField label{};
};

// Writes the signature at page_size - 10 first, then version, last page,
// bad-page count, UUID and label from byte 1024. Stops at the first failure.
Result<void> write_header(int fd, std::uint64_t page_size, const NewHeader& header);

// Rewrites one field of an existing header.
Result<void> write_uuid(int fd, const Uuid& uuid);
Result<void> write_label(int fd, const LabelField& label);

// Bytes 1024 to 5119 as the readers see them.
struct HeaderBlock {
  std::array<std::uint8_t, kBlockSize> bytes{};

  // The ten bytes at 4086.
  std::string_view magic() const;
  bool has_signature() const { return magic() == kSignature; }
  Uuid uuid() const;
  // The label field up to its first zero byte (all 16 bytes when it has none).
  std::string_view label() const;
};

// Moves to byte 1024 (a failure to move is ignored) and reads 4096 bytes with
// one read request. No value when the read fails or comes back short.
std::optional<HeaderBlock> read_header_block(int fd);

}  // namespace fenko::disk_utils::swap
