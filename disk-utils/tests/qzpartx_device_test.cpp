// partx -v on a real block device (a loop device over an image file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

// Both cases expect the same kind for the device and for a symbolic link to it, so the kind is
// that of the link's target, while the messages keep the path as typed.
TEST(PartxLoopDevice, VerboseSeesABlockDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  // A loop device needs a file behind it; a sparse one takes almost no disk space.
  fenko::testing::make_sparse(dir.file("disk.img"), 1048576);
  fenko::testing::LoopDevice loop(dir.file("disk.img"));
  ASSERT_EQ(::symlink(loop.path().c_str(), dir.file("link").c_str()), 0);
  const std::string dev = loop.path();
  RunOptions o;
  // Lets the second case name the link by the relative path "link".
  o.cwd = dir.path();
  fenko::testing::expect_cases(
      "qzpartx",
      {
          {"block device",
           {"-v", dev},
           "partx: " + dev + " reading partition table (range: all)\npartx: " + dev + " is a block device\n",
           "",
           0},
          {"link to a block device",
           {"-d", "-n", "1", "-v", "link"},
           "partx: link deleting partition 1\npartx: link is a block device\n",
           "",
           0},
      },
      o);
}

}  // namespace
