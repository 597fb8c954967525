// blkdiscard on a real block device: discards and zero-outs on a loop device
// over a patterned image.
#include <gtest/gtest.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "block_fixture.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::expect_cases;
using fenko::testing::expect_result;
using fenko::testing::FenceRule;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::with_path;

// Real requests on a loop device over a patterned image: the range reads back
// as zero and every other byte keeps its pattern.
TEST(Blkdiscard, LoopDeviceDiscardAndZeroOut) {
  // A loop device has to be attached for each case, so the whole test is skipped on a machine that
  // cannot provide one.
  skip_unless_loop_devices();
  // 4194304 bytes, the same number the "range past the end" case gives as its offset, so change
  // both together.
  constexpr std::uint64_t kSize = 4 << 20;
  // "@" in args, out and err stands for the loop device's path, known only once the device exists.
  // A zero_length of 0 means the image must come back unchanged, as in the cases with status 1.
  struct LoopCase {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    std::uint64_t zero_start;
    std::uint64_t zero_length;
  };
  // Offset and length are rounded separately: offset 1000 goes down to 512 and length 1000 up to
  // 1024, so bytes 512 to 1535 are cleared and 1536 to 1999 keep their pattern. Without -l the
  // length stays the full 4194304 even with -o 512, which is why that case runs past the end.
  const std::vector<LoopCase> cases = {
      {"discard a range", {"-o", "1048576", "-l", "1048576", "@"}, "", "", 0, 1048576, 1048576},
      {"zero-out a rounded range",
       {"-z", "-v", "-o", "1000", "-l", "1000", "@"},
       "blkdiscard: @: zeroing 1024 bytes from offset 512\nblkdiscard: @: zeroing complete\n",
       "",
       0,
       512,
       1024},
      {"zero-out wins over secure", {"-s", "-z", "-o", "65536", "-l", "4096", "@"}, "", "", 0, 65536, 4096},
      {"discard the whole device",
       {"-v", "@"},
       "blkdiscard: @: discarding full device bytes from offset 0\nblkdiscard: @: discarding complete\n",
       "",
       0,
       0,
       kSize},
      {"zero-out the whole device", {"--zeroout", "@"}, "", "", 0, 0, kSize},
      {"whole device from an offset passes the end",
       {"-o", "512", "@"},
       "",
       "blkdiscard: @: BLKDISCARD ioctl failed: Invalid argument (os error 22)\n",
       1,
       0,
       0},
      {"range past the end",
       {"-z", "-o", "4194304", "-l", "512", "@"},
       "",
       "blkdiscard: @: BLKZEROOUT ioctl failed: Invalid argument (os error 22)\n",
       1,
       0,
       0},
      {"secure discard is not offered by loop devices",
       {"-s", "-l", "4096", "@"},
       "",
       "blkdiscard: @: BLKSECDISCARD ioctl failed: Operation not supported (os error 95)\n",
       1,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string image = tmp.file("disk.img");
    // The image is rebuilt for each case, so zeros left by one case cannot satisfy the next. The 7
    // must match the one given to pattern_bytes below.
    fenko::testing::make_patterned(image, kSize, 7);
    {
      // The inner block destroys the loop device before the image file is read back.
      fenko::testing::LoopDevice loop(image);
      RunOptions o;
      o.args = with_path(c.args, loop.path());
      expect_result(run("qzblkdiscard", o), with_path(c.out, loop.path()), with_path(c.err, loop.path()),
                    c.status);
    }
    std::string expected = fenko::testing::pattern_bytes(0, kSize, 7);
    // With a zero_length of 0 this writes nothing and the full pattern is expected.
    std::fill_n(expected.begin() + c.zero_start, c.zero_length, '\0');
    const std::string actual = fenko::testing::read_bytes(image);
    // This must stop the test on a difference, because std::mismatch below walks expected for the
    // length of actual.
    ASSERT_EQ(actual.size(), expected.size());
    // Compare without printing megabytes on a failure.
    EXPECT_TRUE(actual == expected) << "first difference at byte "
                                    << std::mismatch(actual.begin(), actual.end(), expected.begin()).first -
                                           actual.begin();
  }
}

}  // namespace
