// mkswap on a loop device and on a partition of one: the size comes from
// /sys/block, or from /sys/class/block for the partition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fenko/testing.hpp"
#include "swap_fixture.hpp"

namespace {

using namespace swap_fixture;
using fenko::testing::LoopDevice;
using fenko::testing::make_patterned;
using fenko::testing::pattern_bytes;
using fenko::testing::read_bytes;
using fenko::testing::TempDir;

constexpr std::string_view kProgram = "qzmkswap";
constexpr std::uint32_t kSeed = 11;
// A fixed UUID makes both the printed line and the header predictable. It is given without dashes
// and expected back in the same form.
constexpr std::string_view kUuid = "0123456789abcdef0123456789abcdef";

TEST(Mkswap, LoopDeviceSizeFromSysBlock) {
  skip_unless_loop_devices();
  TempDir dir;
  const std::string image = dir.file("disk.img");
  make_patterned(image, 1 << 20, kSeed);
  LoopDevice loop(image);
  auto r = fenko::testing::run(kProgram, {"-L", "loop", "-U", std::string(kUuid), loop.path()});
  fenko::testing::expect_result(
      r, setting_up("1M", 1048576) + "LABEL=loop, UUID=0123456789abcdef0123456789abcdef\n", "", 0);
  // 1 MiB is 256 pages of 4096 bytes, so the last page is number 255. The base is the original
  // pattern, so bytes outside the header fields must be unchanged.
  EXPECT_EQ(read_bytes(loop.path()),
            with_header(pattern_bytes(0, 1 << 20, kSeed), 255, uuid_bytes(kUuid), label_field("loop")));
}

TEST(Mkswap, PartitionSizeFromSysClassBlock) {
  skip_unless_loop_devices();
  TempDir dir;
  const std::string image = dir.file("disk.img");
  // In 512-byte sectors: the partition starts at 1 MiB and is 2 MiB long, so it ends inside the 4
  // MiB image.
  constexpr std::uint64_t kStart = 2048, kSectors = 4096;
  make_patterned(image, 4 << 20, kSeed);
  LoopDevice loop(image, /*partscan=*/true);
  const std::string part = loop.add_partition(1, kStart, kSectors);
  const std::string part_sys = "/sys/class/block/" + loop.name() + "p1";
  // The partition has no directory of its own under /sys/block.
  ASSERT_NE(::access(("/sys/block/" + loop.name() + "p1").c_str(), F_OK), 0);
  // Makes sure the size file is there before the run, so that a missing partition entry is not
  // mistaken for a failure of the program.
  ASSERT_EQ(::access((part_sys + "/size").c_str(), F_OK), 0);

  auto r = fenko::testing::run(kProgram, {"-L", "part", "-U", std::string(kUuid), part});
  fenko::testing::expect_result(
      r, setting_up("2M", 2097152) + "LABEL=part, UUID=0123456789abcdef0123456789abcdef\n", "", 0);
  // The expected pattern begins at the partition's offset in the disk, which shows that the header
  // went to the start of the partition and not of the whole device. 2 MiB is 512 pages, so the
  // last is 511.
  EXPECT_EQ(read_bytes(part), with_header(pattern_bytes(kStart * 512, kSectors * 512, kSeed), 511,
                                          uuid_bytes(kUuid), label_field("part")));
}

}  // namespace
