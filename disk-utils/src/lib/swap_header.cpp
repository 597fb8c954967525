/*
 * Writes and reads the header of a swap area. The writers put each field at its own fixed offset,
 * so write_uuid and write_label serve both a new header and a change to an existing one.
 * read_header_block loads a single block, and the HeaderBlock accessors cut their fields out of
 * it, subtracting the block's own offset from offsets in the area.
 */
#include "disk-utils/swap_header.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"

namespace fenko::disk_utils::swap {

LabelField label_field(std::string_view label) {
  LabelField field{};
  // A longer label is cut to the field and may fill it with no NUL at the end.
  std::memcpy(field.data(), label.data(), std::min(label.size(), field.size()));
  return field;
}

std::uint32_t last_page(std::uint64_t size_bytes, std::uint64_t page_size) {
  std::uint64_t pages = size_bytes / page_size;
  // Pages count from 0, so 1 MiB in 4096-byte pages ends at page 255. Less than one page is caught
  // here, since pages - 1 would wrap.
  if (pages == 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(pages - 1, std::numeric_limits<std::uint32_t>::max()));
}

Result<void> write_header(int fd, std::uint64_t page_size, const NewHeader& header) {
  // The signature fills the end of the first page: its ten characters start at 4086 when pages
  // have 4096 bytes.
  if (auto r = pwrite_all(fd, kSignature.data(), kSignature.size(), page_size - kSignature.size()); !r)
    return r;
  std::array<std::uint8_t, 12> numbers{};
  const std::span<std::uint8_t> fields(numbers);
  store_le32(fields, kVersion);
  store_le32(fields.subspan(4), header.last_page);
  store_le32(fields.subspan(8), 0);
  if (auto r = pwrite_all(fd, numbers.data(), numbers.size(), kVersionOffset); !r) return r;
  if (auto r = write_uuid(fd, header.uuid); !r) return r;
  return write_label(fd, header.label);
}

Result<void> write_uuid(int fd, const Uuid& uuid) {
  return pwrite_all(fd, uuid.bytes.data(), uuid.bytes.size(), kUuidOffset);
}

Result<void> write_label(int fd, const LabelField& label) {
  return pwrite_all(fd, label.data(), label.size(), kLabelOffset);
}

std::string_view HeaderBlock::magic() const {
  return {reinterpret_cast<const char*>(bytes.data()) + (kReadSignatureOffset - kBlockOffset),
          kSignature.size()};
}

Uuid HeaderBlock::uuid() const {
  Uuid u;
  std::copy_n(bytes.begin() + (kUuidOffset - kBlockOffset), u.bytes.size(), u.bytes.begin());
  return u;
}

std::string_view HeaderBlock::label() const {
  std::string_view field(reinterpret_cast<const char*>(bytes.data()) + (kLabelOffset - kBlockOffset),
                         kLabelSize);
  // In a full field find() gives npos, and the whole field is the label.
  return field.substr(0, field.find('\0'));
}

std::optional<HeaderBlock> read_header_block(int fd) {
  HeaderBlock block;
  (void)::lseek(fd, static_cast<off_t>(kBlockOffset), SEEK_SET);
  // One read request, as the header is defined: a short answer means the
  // area is too small, never "read the rest later".
  ssize_t n;
  do {
    n = ::read(fd, block.bytes.data(), block.bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) < block.bytes.size()) return std::nullopt;
  return block;
}

}  // namespace fenko::disk_utils::swap
