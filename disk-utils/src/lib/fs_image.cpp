/*
 * Small helpers that count the blocks in a file and give the current time in 32 bits.
 */
#include "disk-utils/fs_image.hpp"

#include <ctime>

#include "fenko/files.hpp"

namespace fenko::disk_utils::fs_image {

std::uint64_t size_in_blocks(const std::string& path, std::uint64_t block_size, std::uint64_t fallback) {
  auto st = fenko::file_status(path);
  // Block devices report an st_size of 0 and so take the fallback.
  if (!st || st->st_size <= 0) return fallback;
  return static_cast<std::uint64_t>(st->st_size) / block_size;
}

std::uint32_t time_stamp() {
  const std::time_t t = std::time(nullptr);
  if (t < 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) & 0xFFFFFFFF);
}

}  // namespace fenko::disk_utils::fs_image
