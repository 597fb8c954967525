// Real kernel block devices for tests (loop and zram devices), and the lock that keeps test processes
// from using them at the same time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenko::testing {

// The suite's block-device lock: an exclusive flock on
// /run/fenko-block-devices.lock (/tmp/... when /run is not writable), held
// while any object of this kind is alive in the process. Test processes that
// attach loop or zram devices never overlap, even across builds. A LoopDevice
// holds one; a test that looks at the machine's block devices without
// attaching one can hold one itself.
class BlockDeviceLock {
 public:
  BlockDeviceLock();
  ~BlockDeviceLock();
  BlockDeviceLock(const BlockDeviceLock&) = delete;
  BlockDeviceLock& operator=(const BlockDeviceLock&) = delete;
};

// A loop device over an image file, attached with LOOP_CTL_GET_FREE and
// LOOP_CONFIGURE (autoclear) and detached when it goes. Tests that use one hold
// the suite's block-device lock for their whole run. Failures throw.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool partscan = false, bool read_only = false);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }  // "/dev/loopN"
  std::string name() const;                          // "loopN"
  // Adds partition `number` ("/dev/loopNpK") over the given sectors through the
  // kernel's partition requests, so no partition-table reader is needed. The
  // device must have been attached with partscan. Returns the partition's path
  // once its node exists.
  std::string add_partition(int number, std::uint64_t start_sector, std::uint64_t sectors);

 private:
  BlockDeviceLock lock_;  // taken first, released last
  int fd_ = -1;
  std::string path_;
};

// A zram device added for the test through zram-control and removed again
// when it goes (retried while a device probe still holds it). Only a device
// that did not exist before the add is ever used or removed, so no other zram
// device is ever written to. Holds the suite's block-device lock for its
// whole life. A failed add leaves it without a device (ok() false): the test
// skips then.
class ZramDevice {
 public:
  // Whether a device can be both added and removed again here. The kernel
  // refuses to open an attribute against its mode bits, even for root.
  static bool control_usable();

  ZramDevice();
  ~ZramDevice();
  ZramDevice(const ZramDevice&) = delete;
  ZramDevice& operator=(const ZramDevice&) = delete;

  bool ok() const { return index_.has_value(); }
  std::string name() const;  // "zramN"
  std::string path() const;  // "/dev/zramN"
  // /sys/block/zramN/{attr} trimmed, or "?" when it cannot be read.
  std::string attribute(std::string_view attr) const;

 private:
  BlockDeviceLock lock_;  // taken first, released last
  std::optional<std::uint32_t> index_;
};

// True when the test runs as root with loop devices available.
bool have_loop_devices();

}  // namespace fenko::testing
