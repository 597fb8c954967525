// The ISO-9660 primary volume descriptor's size fields.
#include "disk-utils/iso9660.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace iso = fenko::disk_utils::iso9660;
using fenko::testing::TempDir;

// A descriptor of `size` bytes: type, identifier, then the two size fields in
// both byte orders.
std::vector<std::uint8_t> descriptor(std::uint32_t count, std::uint16_t block_size, std::size_t size = 2048,
                                     std::uint8_t type = 1, std::string_view id = "CD001") {
  // Bytes not set below stay 0, so an identifier of four characters leaves a 0 where the fifth
  // belongs.
  std::vector<std::uint8_t> d(size, 0);
  // The bounds check lets a small size cut the descriptor instead of writing past its end.
  auto put = [&](std::size_t at, std::uint8_t v) {
    if (at < d.size()) d[at] = v;
  };
  put(0, type);
  for (std::size_t i = 0; i < id.size(); ++i) put(1 + i, static_cast<std::uint8_t>(id[i]));
  // Little-endian at 80 to 83, big-endian at 84 to 87: 1234 is 0x04D2, so 0xD2 goes to 80 and 87,
  // and 0x04 to 81 and 86.
  for (std::size_t i = 0; i < 4; ++i) {
    put(80 + i, static_cast<std::uint8_t>(count >> (8 * i)));
    put(87 - i, static_cast<std::uint8_t>(count >> (8 * i)));
  }
  // The block size likewise, in two bytes each: 2048 is 0x0800, so 8 lands in 129 and 130.
  put(128, static_cast<std::uint8_t>(block_size));
  put(129, static_cast<std::uint8_t>(block_size >> 8));
  put(130, static_cast<std::uint8_t>(block_size >> 8));
  put(131, static_cast<std::uint8_t>(block_size));
  return d;
}

// nullopt stands for bytes that are no primary descriptor. Zero fields are still a result, so
// judging the numbers is left to the caller.
TEST(Iso9660, VolumeDescriptor) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<iso::VolumeSize> size;
  };
  const std::vector<Case> cases = {
      {"a primary descriptor", descriptor(1234, 2048), iso::VolumeSize{1234, 2048}},
      {"the largest fields", descriptor(0xFFFFFFFFu, 0xFFFF), iso::VolumeSize{0xFFFFFFFFu, 0xFFFF}},
      {"zero fields", descriptor(0, 0), iso::VolumeSize{0, 0}},
      {"bytes after the descriptor are not looked at", descriptor(7, 512, 4096), iso::VolumeSize{7, 512}},
      {"one byte short", descriptor(7, 512, 2047), std::nullopt},
      {"nothing", {}, std::nullopt},
      {"a supplementary descriptor", descriptor(7, 512, 2048, 2), std::nullopt},
      {"the set terminator", descriptor(7, 512, 2048, 255), std::nullopt},
      {"another identifier", descriptor(7, 512, 2048, 1, "CD002"), std::nullopt},
      {"a cut identifier", descriptor(7, 512, 2048, 1, "CD00"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(iso::parse_volume_descriptor(c.bytes), c.size);
  }
}

TEST(Iso9660, ReadFromFile) {
  TempDir dir;
  const auto d = descriptor(100, 2048);
  const std::string image = dir.file("image.iso");
  // Longer than 32768 + 2048 = 34816, so the descriptor fits whole.
  fenko::testing::make_sparse(image, 40000);
  fenko::testing::write_bytes(image, 32768, std::string(d.begin(), d.end()));
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(iso::read_volume_size(image), (iso::VolumeSize{100, 2048}));

  // Cut inside the descriptor, missing, a directory, a FIFO without a writer.
  const std::string short_image = dir.file("short.iso");
  fenko::testing::make_sparse(short_image, 32768 + 2047);
  // One byte less is written too, since a full write would lengthen the file to 34816 and make the
  // descriptor whole.
  fenko::testing::write_bytes(short_image, 32768, std::string(d.begin(), d.end() - 1));
  EXPECT_EQ(iso::read_volume_size(short_image), std::nullopt);
  EXPECT_EQ(iso::read_volume_size(dir.file("missing")), std::nullopt);
  EXPECT_EQ(iso::read_volume_size(dir.path()), std::nullopt);
  const std::string fifo = dir.file("fifo");
  // Asserted, because without the FIFO the next check would pass merely as another missing path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(iso::read_volume_size(fifo), std::nullopt);
}

}  // namespace
