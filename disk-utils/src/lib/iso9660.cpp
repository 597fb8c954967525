#include "disk-utils/iso9660.hpp"

#include <fcntl.h>

#include <array>
#include <string_view>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"

namespace fenko::disk_utils::iso9660 {

std::optional<VolumeSize> parse_volume_descriptor(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDescriptorSize) return std::nullopt;
  if (bytes[0] != 1 || std::string_view(reinterpret_cast<const char*>(bytes.data()) + 1, 5) != "CD001")
    return std::nullopt;
  return VolumeSize{.count = load_le32(bytes.subspan(80)), .block_size = load_le16(bytes.subspan(128))};
}

std::optional<VolumeSize> read_volume_size(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer is not waited for: it
  // cannot be positioned, and the read below refuses it.
  auto fd = open_file(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::nullopt;
  std::array<std::uint8_t, kDescriptorSize> d{};
  auto got = pread_full(fd->get(), d.data(), d.size(), kDescriptorOffset);
  if (!got || *got != d.size()) return std::nullopt;
  return parse_volume_descriptor(d);
}

}  // namespace fenko::disk_utils::iso9660
