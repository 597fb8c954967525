// The signature table and the search of a device head.
#include "misc-utils/signatures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sig = fenko::misc_utils::signatures;

// A head of `size` zero bytes with each (offset, bytes) put in place.
std::string head(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& parts) {
  std::string h(size, '\0');
  // Overwrites in place, so the head keeps its size as long as each part fits. A part running past
  // the end would lengthen it, which is why the cut-off cases pass a shortened magic.
  for (const auto& [at, bytes] : parts) h.replace(at, bytes.size(), bytes);
  return h;
}

// "type@offset" of each match, in order.
std::vector<std::string> found(std::string_view h) {
  std::vector<std::string> names;
  // Keeps the order in which the search returns its matches, so the comparisons below check order
  // as well as content.
  for (const sig::Signature* s : sig::find_signatures(h))
    names.push_back(std::string(s->type_name) + "@" + std::to_string(s->offset));
  return names;
}

// A row that ended beyond the head could never match in full. The farthest one here is btrfs,
// ending at 65600 + 8 = 65608.
TEST(Signatures, HeadReachesTheFarthestMagic) {
  std::uint64_t farthest = 0;
  for (const auto& s : sig::kSignatures) farthest = std::max(farthest, s.offset + s.magic.size());
  EXPECT_GE(sig::kHeadSize, farthest);
}

TEST(Signatures, Find) {
  struct Case {
    std::string name;
    std::string head;
    std::vector<std::string> found;
  };
  // The ext magic needs bytes 1080 and 1081, so a head of 1082 bytes matches and one of 1081 does
  // not. The FAT parts are given in reverse to show that the result follows the table, not the
  // input. An empty head gives no matches, and "EFI PARt" shows that case matters.
  const std::vector<Case> cases = {
      {"nothing", "", {}},
      {"zeros", std::string(sig::kHeadSize, '\0'), {}},
      {"ext", head(2048, {{1080, "\x53\xEF"}}), {"ext2/ext3/ext4@1080"}},
      {"ext cut one byte short", head(1081, {{1080, "\x53"}}), {}},
      {"ext ending at the head's end", head(1082, {{1080, "\x53\xEF"}}), {"ext2/ext3/ext4@1080"}},
      {"xfs", "XFSB", {"xfs@0"}},
      {"btrfs at the far end", head(sig::kHeadSize, {{65600, "_BHRfS_M"}}), {"btrfs@65600"}},
      {"btrfs one byte short", head(65607, {{65600, "_BHRfS"}}), {}},
      {"both FAT places, in table order", head(512, {{82, "FAT32"}, {54, "FAT16"}}), {"vfat@54", "vfat@82"}},
      {"ntfs", head(16, {{3, "NTFS    "}}), {"ntfs@3"}},
      {"swap", head(4096, {{4086, "SWAPSPACE2"}}), {"swap@4086"}},
      {"LVM", head(1024, {{536, "LVM2 001"}}), {"LVM2_member@536"}},
      {"LUKS", "LUKS\xBA\xBE\x00\x01", {"crypto_LUKS@0"}},
      {"iso9660",
       head(34816, {{32768,
                     "\x01"
                     "CD001"}}),
       {"iso9660@32768"}},
      {"gpt", head(520, {{512, "EFI PART"}}), {"gpt@512"}},
      {"squashfs", "hsqs", {"squashfs@0"}},
      {"several, in table order",
       head(sig::kHeadSize, {{0, "hsqs"}, {512, "EFI PART"}, {1080, "\x53\xEF"}, {65600, "_BHRfS_M"}}),
       {"ext2/ext3/ext4@1080", "btrfs@65600", "gpt@512", "squashfs@0"}},
      {"a near miss", head(520, {{512, "EFI PARt"}}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found(c.head), c.found);
  }
}

}  // namespace
