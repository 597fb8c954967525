// sfdisk on a real block device: a loop device over an MBR image, shown and
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "mbr_fixture.hpp"

namespace {

using fenko::testing::expect_result;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using mbr_fixture::RawEntry;
using mbr_fixture::sp;

TEST(SfdiskLoopDevice, ShowsAndWritesABlockDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  const std::string img = dir.file("disk.img");
  mbr_fixture::make_image(img, 8 * 1048576, mbr_fixture::sector({{1, 0x80, 0x83, 2048, 4096}}));
  fenko::testing::LoopDevice loop(img);
  const std::string dev = loop.path();

  RunOptions o;
  o.args = {"-J", dev};
  expect_result(fenko::testing::run("qzsfdisk", o),
                R"({"partitiontable":{"label":"dos","device":")" + dev +
                    R"(","unit":"sectors","sectorsize":512,"bytecount":8388608,"partitions":[{"node":")" +
                    dev +
                    R"(1","start":2048,"size":4096,"type":"83","bootable":true}]}})"
                    "\n",
                "", 0);

  o.args = {dev};
  o.stdin_data = "start=4096, size=2048, type=82\n";
  expect_result(fenko::testing::run("qzsfdisk", o), "",
                "sfdisk: read 1 partition(s) from script\nsfdisk: wrote partition table to " + dev + "\n", 0);
  // Read back through the device itself (the same cache the write went to).
  EXPECT_EQ(fenko::testing::read_bytes(dev, 0, 512), mbr_fixture::sector({{1, 0, 0x82, 4096, 2048}}));
}

}  // namespace
