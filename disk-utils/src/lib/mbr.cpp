/*
 * Recognises the partition table on a disk or image and converts between its first sector and
 * partition entries. read_device_head fetches the start of the device and its full length;
 * label_type judges that head, while first_sector cuts out the sector that entry and
 * read_mbr_partitions decode. build_mbr_sector goes the other way, from script entries to a
 * finished sector, and leaves the writing to its caller.
 */
#include "disk-utils/mbr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <span>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"

namespace fenko::disk_utils::mbr {
namespace {

constexpr std::size_t kTableOffset = 446;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kGptSignatureOffset = 512;
constexpr std::string_view kGptSignature = "EFI PART";

}  // namespace

Result<DeviceHead> read_device_head(const std::string& path) {
  // Non-blocking, so that opening a FIFO without a writer returns at once; the
  // seek then refuses it before anything is read.
  auto fd = open_file(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::unexpected(fd.error());
  // Seeking to the end gives the length of a block device too, for which stat reports 0. The moved
  // position does not matter, as the read below names its own offset.
  off_t end = ::lseek(fd->get(), 0, SEEK_END);
  if (end < 0) return os_error();
  DeviceHead head;
  head.length = static_cast<std::uint64_t>(end);
  head.bytes.resize(kHeadSize);
  auto got = pread_full(fd->get(), head.bytes.data(), kHeadSize, 0);
  if (!got) return std::unexpected(got.error());
  // A short file leaves fewer bytes than kHeadSize, so users of the head must check its size
  // before indexing.
  head.bytes.resize(*got);
  return head;
}

Sector first_sector(const DeviceHead& head) {
  // Zeros stand in for whatever a short head lacks.
  Sector sector{};
  std::copy_n(head.bytes.begin(), std::min(head.bytes.size(), kSectorSize), sector.begin());
  return sector;
}

std::string_view label_name(LabelType label) {
  switch (label) {
    case LabelType::gpt:
      return "gpt";
    case LabelType::dos:
      return "dos";
    case LabelType::unknown:
      break;
  }
  return "unknown";
}

LabelType label_type(const DeviceHead& head) {
  const auto& b = head.bytes;
  // GPT is asked for first: such a disk normally carries a protective MBR as well, whose 0x55 0xAA
  // would otherwise make it "dos".
  if (head.length >= kHeadSize && b.size() >= kHeadSize &&
      std::equal(kGptSignature.begin(), kGptSignature.end(), b.begin() + kGptSignatureOffset))
    return LabelType::gpt;
  if (b.size() >= kSectorSize && b[510] == 0x55 && b[511] == 0xAA) return LabelType::dos;
  return LabelType::unknown;
}

// Slots count from 1 to 4, and others are not allowed; slot 2 starts at 446 + 16 = 462.
Entry entry(const Sector& sector, int slot) {
  const auto p =
      std::span(sector).subspan(kTableOffset + kEntrySize * static_cast<std::size_t>(slot - 1), kEntrySize);
  return Entry{
      .boot_flag = p[0], .type = p[4], .start = load_le32(p.subspan(8)), .size = load_le32(p.subspan(12))};
}

std::vector<PartInfo> read_mbr_partitions(std::string_view device, const Sector& sector) {
  std::vector<PartInfo> parts;
  for (int slot = 1; slot <= 4; ++slot) {
    Entry e = entry(sector, slot);
    // An empty slot still uses up its number, so a partition in slot 3 keeps the suffix 3 when
    // slot 2 is free.
    if (!e.used()) continue;
    parts.push_back(PartInfo{.node = std::string(device) + std::to_string(slot),
                             .start = e.start,
                             .size = e.size,
                             .type = e.type,
                             .bootable = e.bootable()});
  }
  return parts;
}

// Entries past the fourth are ignored. On failure the int is the position, counted from 1, of the
// first entry whose start or size does not fit the table's 32-bit fields.
std::expected<Sector, int> build_mbr_sector(std::span<const ScriptEntry> entries) {
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  Sector sector{};
  const std::size_t stored = std::min<std::size_t>(entries.size(), 4);
  for (std::size_t k = 0; k < stored; ++k) {
    const ScriptEntry& e = entries[k];
    if (e.start > kMax32 || e.size > kMax32) return std::unexpected(static_cast<int>(k + 1));
    const auto p = std::span(sector).subspan(kTableOffset + kEntrySize * k, kEntrySize);
    p[0] = e.bootable ? 0x80 : 0x00;
    p[4] = e.type;
    store_le32(p.subspan(8), static_cast<std::uint32_t>(e.start));
    store_le32(p.subspan(12), static_cast<std::uint32_t>(e.size));
  }
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

}  // namespace fenko::disk_utils::mbr
