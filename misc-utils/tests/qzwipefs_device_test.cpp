// wipefs on a real block device: a loop device over an image with two
// signatures, listed and erased.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/text.hpp"
#include "signature_fixture.hpp"

namespace {

using fenko::testing::LoopDevice;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::same_bytes;
using fenko::testing::TempDir;
using signature_fixture::expected_after_erase;
using signature_fixture::Magic;
using signature_fixture::make_image;

// Runs the program with the temporary directory as its working directory and hands back its output
// and status, so one test can list, erase and list again.
RunResult wipefs(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.cwd = dir.path();
  return fenko::testing::run("qzwipefs", options);
}

// One listing line: device and type in 20 columns, the offset in ten.
std::string row(const std::string& device, const std::string& offset, const std::string& type) {
  return fenko::pad_right(device, 20) + " " + offset + " " + fenko::pad_right(type, 20) + " -\n";
}

// Lists, erases and lists again through the device, then checks the bytes twice: as the device
// shows them and as the image file holds them.
TEST(Wipefs, BlockDeviceOnALoopDevice) {
  skip_unless_loop_devices();
  TempDir dir;
  // 1080 is 0x438 and 512 is 0x200. The expected output names ext before gpt although gpt lies
  // lower, because matches do not come in offset order.
  const std::vector<Magic> magics = {{1080, "\x53\xEF"}, {512, "EFI PART"}};
  // The patterned filling makes a stray zero written beside a magic show up in the comparison.
  const std::string image = make_image(dir, "disk.img", 1 << 20, magics, true);
  // Read before the device is attached and the erase runs, since both byte checks derive their
  // expected content from it.
  const std::string before = fenko::testing::read_bytes(image);
  {
    // The inner block ends the loop device's life before the image file is read directly.
    LoopDevice loop(image);
    const std::string dev = loop.path();

    RunResult res = wipefs(dir, {dev});
    fenko::testing::expect_result(res,
                                  std::string("DEVICE               OFFSET     TYPE                 UUID\n") +
                                      row(dev, "0x00000438", "ext2/ext3/ext4") +
                                      row(dev, "0x00000200", "gpt"),
                                  "", 0);

    res = wipefs(dir, {"-a", dev});
    fenko::testing::expect_result(res,
                                  dev + ": ext2/ext3/ext4 signature erased at offset 0x438\n" + dev +
                                      ": gpt signature erased at offset 0x200\n",
                                  "", 0);

    res = wipefs(dir, {dev});
    EXPECT_EQ(res.out, dev + ": no signature found\n");
    // 1 << 20 bytes is the size of the image, so this compares the whole device.
    EXPECT_TRUE(
        same_bytes(fenko::testing::read_bytes(dev, 0, 1 << 20), expected_after_erase(before, magics)));

    // Push the device's cached writes through to the image before it goes.
    const int fd = ::open(dev.c_str(), O_RDONLY | O_CLOEXEC);
    // Stops the test on a failed open, as the fsync below needs a valid descriptor. Read-only is
    // enough, because fsync needs no write access.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  EXPECT_TRUE(same_bytes(fenko::testing::read_bytes(image), expected_after_erase(before, magics)));
}

}  // namespace
