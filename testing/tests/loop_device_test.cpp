// Loop devices over image files (these tests hold the block-device lock).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

std::string sys_attribute(const std::string& name, const std::string& attribute) {
  try {
    return ft::read_bytes("/sys/block/" + name + "/" + attribute);
  } catch (const std::exception&) {
    return "";
  }
}

// One primary partition of 2048 sectors at sector 2048.
void write_mbr(const std::string& image) {
  std::string entry(16, '\0');
  entry[4] = static_cast<char>(0x83);
  entry[9] = 0x08;   // start 2048
  entry[13] = 0x08;  // 2048 sectors
  ft::write_bytes(image, 446, entry);
  ft::write_bytes(image, 510, "\x55\xaa");
}

class LoopDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_loop_devices(); }
  ft::TempDir dir;
};

TEST_F(LoopDeviceTest, AttachesReadsAndDetaches) {
  std::string image = dir.file("img");
  ft::make_patterned(image, 4 << 20);
  std::string name;
  {
    ft::LoopDevice loop(image);
    name = loop.name();
    EXPECT_EQ(loop.path(), "/dev/" + name);
    EXPECT_TRUE(name.starts_with("loop"));
    EXPECT_EQ(sys_attribute(name, "size"), "8192\n");
    EXPECT_EQ(sys_attribute(name, "ro"), "0\n");
    EXPECT_EQ(sys_attribute(name, "loop/autoclear"), "1\n");
    EXPECT_EQ(ft::read_bytes(loop.path(), 512 * 1000, 4096), ft::pattern_bytes(512 * 1000, 4096));
  }
  // Detached at the last close (something like a device prober may hold it
  // for a moment).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sys_attribute(name, "size") != "0\n" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sys_attribute(name, "size"), "0\n");
}

TEST_F(LoopDeviceTest, ReadOnlyAndPartitionScan) {
  std::string image = dir.file("img");
  ft::make_sparse(image, 4 << 20);
  write_mbr(image);
  ft::LoopDevice plain(image, false, true);
  ft::LoopDevice scanned(image, true);
  EXPECT_NE(plain.path(), scanned.path());
  EXPECT_EQ(sys_attribute(plain.name(), "ro"), "1\n");
  EXPECT_EQ(sys_attribute(scanned.name(), "ro"), "0\n");
  EXPECT_EQ(sys_attribute(plain.name(), "loop/partscan"), "0\n");
  EXPECT_EQ(sys_attribute(scanned.name(), "loop/partscan"), "1\n");
  EXPECT_EQ(sys_attribute(plain.name(), plain.name() + "p1/size"), "");
  // Whether the kernel finds the partition depends on the table formats it
  // was built with; when it does, it is the one written.
  std::string size = sys_attribute(scanned.name(), scanned.name() + "p1/size");
  if (!size.empty()) {
    EXPECT_EQ(size, "2048\n");
  }
}

TEST_F(LoopDeviceTest, MissingImageThrows) {
  EXPECT_THROW(ft::LoopDevice("/nonexistent/image"), std::runtime_error);
}

}  // namespace
