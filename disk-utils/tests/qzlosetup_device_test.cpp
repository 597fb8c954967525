// losetup against a real loop device, only read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::LoopDevice;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using Tree = std::map<std::string, std::string>;

// The real /sys/class/block, only read: the device attached here shows its
// image as backing file.
TEST(Losetup, RealLoopDevice) {
  skip_unless_loop_devices();
  fenko::testing::TempDir dir;
  const std::string image = dir.file("backing.img");
  fenko::testing::make_sparse(image, 1 << 20);
  LoopDevice loop(image);

  RunResult res = fenko::testing::run("qzlosetup", {loop.path()});
  fenko::testing::expect_result(res, loop.path() + ": []: (0) " + image + "\n", "", 0);

  res = fenko::testing::run("qzlosetup", {"-l"});
  EXPECT_EQ(res.status, 0);
  std::string name = loop.path();
  name.resize(std::max<std::size_t>(name.size(), 12), ' ');
  EXPECT_NE(res.out.find("\n" + name + " 0        0        " + image + "\n"), std::string::npos) << res.out;
  EXPECT_TRUE(res.out.starts_with("NAME         SIZELIMIT OFFSET   BACK-FILE\n")) << res.out;
}

}  // namespace
