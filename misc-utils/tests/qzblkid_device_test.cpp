// blkid on a loop device attached read-only over an ext image made here;
// nothing is written to the device.
#include <gtest/gtest.h>

#include <string>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::LoopDevice;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

TEST(BlkidDevice, ProbesALoopDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  const std::string image = dir.file("ext.img");
  fenko::testing::make_sparse(image, 1 << 20);
  std::string uuid;
  for (int i = 0; i < 16; ++i) uuid += static_cast<char>(i);
  fenko::testing::write_bytes(image, 1080, "\x53\xEF");
  fenko::testing::write_bytes(image, 1100, std::string("\x01\0\0\0", 4));
  fenko::testing::write_bytes(image, 1128, uuid);
  fenko::testing::write_bytes(image, 1144, "data");
  LoopDevice loop(image, false, true);
  fenko::testing::expect_cases(
      "qzblkid",
      {{"loop device",
        {loop.path()},
        loop.path() + ": TYPE=\"ext2\" UUID=\"00010203-0405-0607-0809-0a0b0c0d0e0f\" LABEL=\"data\"\n",
        "",
        0}});
}

}  // namespace
