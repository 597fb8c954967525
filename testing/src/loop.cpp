// Loop devices over image files, and the lock that keeps tests of different
// processes from using block devices at the same time.
#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "fenko/testing/devices.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing {
namespace {

[[noreturn]] void fail(const std::string& what, int err) {
  throw std::runtime_error("fenko-testing: " + what + ": " + std::strerror(err));
}

std::mutex lock_mutex;
int lock_count = 0;
int lock_fd = -1;

}  // namespace

BlockDeviceLock::BlockDeviceLock() {
  std::lock_guard guard(lock_mutex);
  if (lock_count == 0) {
    int fd = ::open("/run/fenko-block-devices.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open("/tmp/fenko-block-devices.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot open the block-device lock", errno);
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int err = errno;
        ::close(fd);
        fail("cannot take the block-device lock", err);
      }
    }
    lock_fd = fd;
  }
  ++lock_count;
}

BlockDeviceLock::~BlockDeviceLock() {
  std::lock_guard guard(lock_mutex);
  if (--lock_count == 0) {
    ::close(lock_fd);  // releases the flock
    lock_fd = -1;
  }
}

LoopDevice::LoopDevice(const std::string& image, bool partscan, bool read_only) {
  int image_fd = ::open(image.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (image_fd < 0) fail("cannot open " + image, errno);
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    int err = errno;
    ::close(image_fd);
    fail("cannot open /dev/loop-control", err);
  }
  loop_config config;
  std::memset(&config, 0, sizeof config);
  config.fd = static_cast<std::uint32_t>(image_fd);
  config.info.lo_flags =
      LO_FLAGS_AUTOCLEAR | (partscan ? LO_FLAGS_PARTSCAN : 0) | (read_only ? LO_FLAGS_READ_ONLY : 0);
  std::strncpy(reinterpret_cast<char*>(config.info.lo_file_name), image.c_str(), LO_NAME_SIZE - 1);

  // Another process may take the free device between the two calls: then
  // the next free one is asked for.
  int err = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    int n = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (n < 0) {
      err = errno;
      break;
    }
    std::string path = "/dev/loop" + std::to_string(n);
    int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
      if (err == ENOENT || err == ENXIO) continue;
      break;
    }
    if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
      fd_ = fd;
      path_ = path;
      err = 0;
      break;
    }
    err = errno;
    ::close(fd);
    if (err != EBUSY) break;
  }
  ::close(control);
  ::close(image_fd);  // the loop device holds its own reference
  if (fd_ < 0) fail("cannot attach a loop device to " + image, err != 0 ? err : EBUSY);
}

LoopDevice::~LoopDevice() {
  if (fd_ >= 0) {
    // With autoclear the device is released at the last close even if
    // something else still has it open now.
    ::ioctl(fd_, LOOP_CLR_FD, 0);
    ::close(fd_);
  }
}

std::string LoopDevice::name() const {
  return path_.substr(5);
}

std::string LoopDevice::add_partition(int number, std::uint64_t start_sector, std::uint64_t sectors) {
  blkpg_partition part;
  std::memset(&part, 0, sizeof part);
  part.pno = number;
  part.start = static_cast<long long>(start_sector * 512);
  part.length = static_cast<long long>(sectors * 512);
  blkpg_ioctl_arg request;
  std::memset(&request, 0, sizeof request);
  request.op = BLKPG_ADD_PARTITION;
  request.datalen = sizeof part;
  request.data = &part;
  if (::ioctl(fd_, BLKPG, &request) != 0) fail("cannot add partition to " + path_, errno);
  // The kernel's device file system makes the node.
  const std::string node = path_ + "p" + std::to_string(number);
  for (int i = 0; i < 250 && ::access(node.c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (::access(node.c_str(), F_OK) != 0) fail(node + " did not appear", ENOENT);
  return node;
}

bool have_loop_devices() {
  return have_root() && ::access("/dev/loop-control", R_OK | W_OK) == 0;
}

}  // namespace fenko::testing
