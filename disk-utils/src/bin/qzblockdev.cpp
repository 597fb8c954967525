// blockdev: answers a few block-device questions and announces change
// requests. Nothing is sent to the kernel and the device is never opened; the
// size comes from the device's size attribute under /sys.
#include <cstdint>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {
constexpr std::string_view kCommand = "blockdev";
constexpr std::uint64_t kSectorSize = 512;

struct Args {
  bool getss = false;
  bool getbsz = false;
  bool getsize64 = false;
  std::optional<std::uint64_t> setra;
  bool flushbufs = false;
  bool rereadpt = false;
  std::optional<std::string> device;
};

// The device size in bytes, computed in 128 bits so that any 64-bit sector
// count gives its true byte count.
std::optional<unsigned __int128> device_size_bytes(const std::string& device) {
  auto sectors = fenko::device_sector_count(device);
  if (!sectors) return std::nullopt;
  return static_cast<unsigned __int128>(*sectors) * kSectorSize;
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Call block device ioctls from the command line")
      .flag(args.getss, {.id = "getss", .help = "Get logical sector size"})
      .flag(args.getbsz, {.id = "getbsz", .help = "Get block size"})
      .flag(args.getsize64, {.id = "getsize64", .help = "Get device size in bytes"})
      .value(args.setra, {.id = "setra", .help = "Set read-ahead (sectors)"})
      .flag(args.flushbufs, {.id = "flushbufs", .help = "Flush buffers"})
      .flag(args.rereadpt, {.id = "rereadpt", .help = "Re-read partition table"})
      .operand(args.device, {.id = "device", .help = "Device"})
      .parse(argc, argv);

  if (!args.device) fenko::fail("no device specified");
  const std::string& device = *args.device;

  if (args.getss) fenko::out("{}\n", kSectorSize);
  if (args.getbsz) fenko::out("4096\n");
  if (args.getsize64) {
    auto bytes = device_size_bytes(device);
    if (!bytes) fenko::fail("{}: cannot get device size", device);
    fenko::out("{}\n", *bytes);
  }
  if (args.setra) fenko::out("{}: {}: setting read-ahead to {}\n", kCommand, device, *args.setra);
  if (args.flushbufs) fenko::out("{}: {}: flushing buffers\n", kCommand, device);
  if (args.rereadpt) fenko::out("{}: {}: re-reading partition table\n", kCommand, device);
  return 0;
}
