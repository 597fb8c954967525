// cfdisk on a real block device: the summary of a loop device over an MBR image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
using mbr_fixture::sp;

TEST(CfdiskLoopDevice, SummaryOfABlockDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  const std::string img = dir.file("disk.img");
  // The entry sits in slot 2, so its row is named with a 2 although no other slot is used. It
  // covers 4096 sectors from 2048: the last one is 2048 + 4096 - 1 = 6143, and the size is 4096 *
  // 512 = 2097152 bytes, 2.0 M.
  mbr_fixture::make_image(img, 4 * 1048576, mbr_fixture::sector({{2, 0, 0x8e, 2048, 4096}}));
  // Declared after dir and so destroyed before it, while the image file is still there.
  fenko::testing::LoopDevice loop(img);
  RunOptions o;
  o.args = {loop.path()};
  // The device path is known only at run time, so the row is put together around it.
  const std::string row = "    " + loop.path() + "2" + sp(4) + sp(10) + "2048" + sp(10) + "6143" + sp(8) +
                          "4096" + sp(2) + "2.0 M Linux LVM\n";
  expect_result(fenko::testing::run("qzcfdisk", o),
                "                        Disk: " + loop.path() +
                    "\n"
                    "            Size: 4.0 M, 4194304 bytes, 8192 sectors\n"
                    "         Label: dos\n"
                    "  Device Model: (unknown)\n\n"
                    "    Device           Start        End    Sectors   Size Type\n"
                    "    ------           -----        ---    -------   ---- ----\n" +
                    row,
                "", 0);
}

}  // namespace
