// isosize on a real block device: a read-only loop device over an ISO-9660
// image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "iso_fixture.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using iso_fixture::make_iso;

TEST(IsosizeLoopDevice, ReadsABlockDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  // 512 sectors of 2048 bytes come to 1048576, which is also the image size given to make_iso, so
  // the descriptor and the device agree on the length.
  make_iso(dir.file("disk.iso"), {.count = 512, .count_be = 512}, 1048576);
  // Declared after dir and so destroyed before it, while the backing file still exists.
  fenko::testing::LoopDevice loop(dir.file("disk.iso"), false, true);
  RunOptions o;
  o.args = {"-x", loop.path()};
  RunResult r = fenko::testing::run("qzisosize", o);
  fenko::testing::expect_result(r, "sector count: 512, sector size: 2048, total: 1048576 bytes\n", "", 0);
}

}  // namespace
