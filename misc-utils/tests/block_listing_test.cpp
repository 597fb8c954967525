// The block device listing's size column and partition names.
#include "misc-utils/block_listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace lsblk = fenko::misc_utils::lsblk;

TEST(BlockListing, SizeBytes) {
  struct Row {
    std::string sectors;
    std::uint64_t bytes;
  };
  const std::vector<Row> rows = {
      {"0", 0},
      {"1", 512},
      {"2097152", 1073741824},
      {"+8", 4096},
      {"", 0},
      {" 8", 0},
      {"8 ", 0},
      {"8\n", 0},
      {"-8", 0},
      {"0x10", 0},
      {"1.5", 0},
      {"18446744073709551615", 18446744073709551104u},
      {"18446744073709551616", 0},
      // The byte count wraps at 2^64: 2^55 sectors are 2^64 bytes.
      {"36028797018963968", 0},
      {"36028797018963969", 512},
  };
  for (const Row& row : rows)
    EXPECT_EQ(lsblk::size_bytes(row.sectors), row.bytes) << "[" << row.sectors << "]";
}

TEST(BlockListing, PartitionNames) {
  struct Row {
    std::string disk;
    std::vector<std::string> entries;
    std::vector<std::string> parts;
  };
  const std::vector<Row> rows = {
      {"sda", {"sda1", "queue", "sda2", "holders", "size", "sda", "sdab1"}, {"sda1", "sda2", "sda", "sdab1"}},
      {"nvme0n1", {"nvme0n1p2", "nvme0n1p1", "nvme0"}, {"nvme0n1p2", "nvme0n1p1"}},
      {"sda", {}, {}},
      {"", {"a", ""}, {"a", ""}},
      // A name that is not UTF-8 is made so before it is compared.
      {"sda", {"sda\xff", "\xffsda"}, {"sda\xef\xbf\xbd"}},
      {"sd\xef\xbf\xbd", {"sd\xff", "sd\xc3\xa9"}, {"sd\xef\xbf\xbd"}},
  };
  for (const Row& row : rows) EXPECT_EQ(lsblk::partition_names(row.disk, row.entries), row.parts) << row.disk;
}

}  // namespace
