// The MBR reader on a device head made from the input, and the sector builder
// on entries made from the input, read back through the reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "disk-utils/mbr.hpp"
#include "fenko/bytes.hpp"

namespace mbr = fenko::disk_utils::mbr;

namespace {

// Compares the reader with the raw bytes: first the zero-padded sector, then the label, then each
// slot, and last the partition list, which must agree with the slots.
void check_head(const mbr::DeviceHead& head) {
  const mbr::Sector sector = mbr::first_sector(head);
  for (std::size_t i = 0; i < sector.size(); ++i)
    FUZZ_CHECK(sector[i] == (i < head.bytes.size() ? head.bytes[i] : 0));

  const mbr::LabelType label = mbr::label_type(head);
  // The size tests come first, so the eight bytes at offset 512 are read only when they exist.
  // Both the stated length and the bytes held must reach kHeadSize.
  const bool gpt = head.length >= mbr::kHeadSize && head.bytes.size() >= mbr::kHeadSize &&
                   std::string(head.bytes.begin() + 512, head.bytes.begin() + 520) == "EFI PART";
  const bool dos = head.bytes.size() >= 512 && head.bytes[510] == 0x55 && head.bytes[511] == 0xAA;
  // GPT goes first: a head with both "EFI PART" and the 0x55 0xAA signature must be reported as
  // gpt.
  FUZZ_CHECK(label == (gpt ? mbr::LabelType::gpt : dos ? mbr::LabelType::dos : mbr::LabelType::unknown));
  FUZZ_CHECK(!mbr::label_name(label).empty());

  std::size_t used = 0;
  for (int slot = 1; slot <= 4; ++slot) {
    const mbr::Entry e = mbr::entry(sector, slot);
    // Entries are 16 bytes each from offset 446, so slot 4 covers bytes 494 to 509 and ends just
    // before the signature at 510.
    const std::uint8_t* p = sector.data() + 446 + 16 * (slot - 1);
    FUZZ_CHECK(e.boot_flag == p[0] && e.type == p[4]);
    FUZZ_CHECK(e.start == fenko::load_le32(std::span<const std::uint8_t>(p + 8, 4)));
    FUZZ_CHECK(e.size == fenko::load_le32(std::span<const std::uint8_t>(p + 12, 4)));
    used += e.used() ? 1 : 0;
  }
  const auto parts = mbr::read_mbr_partitions("/dev/fuzz", sector);
  FUZZ_CHECK(parts.size() == used);
  int last_slot = 0;
  for (const mbr::PartInfo& part : parts) {
    // "/dev/fuzz" has 9 characters, so a size of 10 leaves exactly one for the slot digit read
    // below.
    FUZZ_CHECK(part.node.size() == 10 && part.node.starts_with("/dev/fuzz"));
    const int slot = part.node.back() - '0';
    // Slots must rise strictly but may skip unused ones, as with slots 1 and 3.
    FUZZ_CHECK(slot > last_slot && slot <= 4);
    last_slot = slot;
    const mbr::Entry e = mbr::entry(sector, slot);
    FUZZ_CHECK(e.used() && part.start == e.start && part.size == e.size && part.type == e.type &&
               part.bootable == e.bootable());
  }
}

void check_build(FuzzedDataProvider& input) {
  // Up to six entries, though only the first four have a slot; the rest must not affect the
  // result.
  std::vector<mbr::ScriptEntry> entries(input.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (mbr::ScriptEntry& e : entries) {
    // Mostly 32-bit numbers, now and then a wider one.
    const bool wide = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    e.start = wide ? input.ConsumeIntegral<std::uint64_t>() : input.ConsumeIntegral<std::uint32_t>();
    e.size = wide ? input.ConsumeIntegral<std::uint64_t>() : input.ConsumeIntegral<std::uint32_t>();
    e.type = input.ConsumeIntegral<std::uint8_t>();
    e.bootable = input.ConsumeBool();
  }
  // The 1-based number of the first entry whose start or size exceeds 32 bits, 0 for none; the
  // builder must return this same number as its error.
  int too_wide = 0;
  for (std::size_t k = 0; k < entries.size() && k < 4; ++k)
    if (too_wide == 0 && (entries[k].start > UINT32_MAX || entries[k].size > UINT32_MAX))
      too_wide = static_cast<int>(k + 1);
  const auto sector = mbr::build_mbr_sector(entries);
  if (too_wide != 0) {
    FUZZ_CHECK(!sector && sector.error() == too_wide);
    return;
  }
  FUZZ_CHECK(sector.has_value());
  FUZZ_CHECK((*sector)[510] == 0x55 && (*sector)[511] == 0xAA);
  for (std::size_t i = 0; i < 446; ++i) FUZZ_CHECK((*sector)[i] == 0);
  for (int slot = 1; slot <= 4; ++slot) {
    const mbr::Entry e = mbr::entry(*sector, slot);
    const std::size_t k = static_cast<std::size_t>(slot - 1);
    // With two entries, slots 3 and 4 must read back as all zeros.
    if (k >= entries.size()) {
      FUZZ_CHECK(e.boot_flag == 0 && e.type == 0 && e.start == 0 && e.size == 0);
      continue;
    }
    FUZZ_CHECK(e.start == entries[k].start && e.size == entries[k].size && e.type == entries[k].type &&
               e.bootable() == entries[k].bootable);
  }
  // These 512 bytes end where "EFI PART" would begin, so the signature alone decides the label.
  mbr::DeviceHead head{.bytes = std::vector<std::uint8_t>(sector->begin(), sector->end()), .length = 512};
  FUZZ_CHECK(mbr::label_type(head) == mbr::LabelType::dos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  mbr::DeviceHead head;
  // The length is drawn apart from the bytes, so the two may disagree; the modulo makes small
  // lengths common.
  head.length = input.ConsumeIntegral<std::uint64_t>();
  if (input.ConsumeBool()) head.length %= 4096;
  head.bytes = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, mbr::kHeadSize));
  check_head(head);
  check_build(input);
  return 0;
}
