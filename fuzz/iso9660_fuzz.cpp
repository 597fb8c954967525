// The ISO-9660 primary volume descriptor reader on the input's bytes: a size
// exactly when the descriptor is whole and of the right type and identifier,
// read from its little-endian halves; bytes after the descriptor never matter.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "check.hpp"
#include "disk-utils/iso9660.hpp"
#include "fenko/bytes.hpp"

namespace iso = fenko::disk_utils::iso9660;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // An odd first byte stands for a descriptor that starts right: type 1 and
  // "CD001", followed by the rest of the input.
  std::vector<std::uint8_t> data(bytes, bytes + size);
  if (size > 0 && (bytes[0] & 1) != 0) {
    const std::uint8_t start[] = {1, 'C', 'D', '0', '0', '1'};
    data.insert(data.begin(), std::begin(start), std::end(start));
  }
  const std::span<const std::uint8_t> view(data);
  const auto volume = iso::parse_volume_descriptor(view);
  const bool whole = view.size() >= iso::kDescriptorSize;
  const bool primary = whole && view[0] == 1 && std::memcmp(view.data() + 1, "CD001", 5) == 0;
  FUZZ_CHECK(volume.has_value() == primary);
  if (!volume) return 0;
  FUZZ_CHECK(volume->count == fenko::load_le32(view.subspan(80)));
  FUZZ_CHECK(volume->block_size == fenko::load_le16(view.subspan(128)));
  FUZZ_CHECK(iso::parse_volume_descriptor(view.first(iso::kDescriptorSize)) == volume);
  return 0;
}
