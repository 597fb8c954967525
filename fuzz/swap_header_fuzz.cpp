// The swap header reader on a memory file holding the input: it reads the
// 4096 bytes from byte 1024 when the file holds them all, and nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "check.hpp"
#include "disk-utils/swap_header.hpp"

namespace swap = fenko::disk_utils::swap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // Short inputs stand for the head of a file that ends early; longer ones are
  // placed so that the block is covered.
  constexpr std::size_t kEnd = swap::kBlockOffset + swap::kBlockSize;
  const int fd = ::memfd_create("swap-header", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::size_t length = size;
  if (size > 0 && (bytes[0] & 1) != 0) {
    // The input as the block itself, after a zero boot area.
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(swap::kBlockOffset)) == 0);
    FUZZ_CHECK(::lseek(fd, 0, SEEK_END) == static_cast<off_t>(swap::kBlockOffset));
    length = swap::kBlockOffset + size;
  }
  if (size > 0) FUZZ_CHECK(::write(fd, bytes, size) == static_cast<ssize_t>(size));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);

  const auto block = swap::read_header_block(fd);
  ::close(fd);
  FUZZ_CHECK(block.has_value() == (length >= kEnd));
  if (!block) return 0;
  const std::uint8_t* at = length == size ? bytes + swap::kBlockOffset : bytes;
  FUZZ_CHECK(std::memcmp(block->bytes.data(), at, swap::kBlockSize) == 0);
  const std::string_view magic = block->magic();
  FUZZ_CHECK(magic.size() == 10 &&
             std::memcmp(magic.data(), at + (swap::kReadSignatureOffset - swap::kBlockOffset), 10) == 0);
  FUZZ_CHECK(block->has_signature() == (magic == swap::kSignature));
  const std::string_view label = block->label();
  FUZZ_CHECK(label.size() <= swap::kLabelSize && label.find('\0') == std::string_view::npos);
  FUZZ_CHECK(std::memcmp(label.data(), at + (swap::kLabelOffset - swap::kBlockOffset), label.size()) == 0);
  FUZZ_CHECK(label.size() == swap::kLabelSize ||
             at[swap::kLabelOffset - swap::kBlockOffset + label.size()] == 0);
  const fenko::Uuid uuid = block->uuid();
  FUZZ_CHECK(std::memcmp(uuid.bytes.data(), at + (swap::kUuidOffset - swap::kBlockOffset), 16) == 0);
  return 0;
}
