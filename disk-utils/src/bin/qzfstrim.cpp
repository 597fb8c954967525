// fstrim: asks the kernel to discard the unused blocks of a mounted
// filesystem, or of every mounted filesystem, and reports what was trimmed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk-utils/trim_mount_points.hpp"
#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "fstrim";

static_assert(FITRIM == 0xC0185879);
static_assert(sizeof(fstrim_range) == 24);

struct Args {
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;
  std::uint64_t minimum = 0;
  bool verbose = false;
  bool all = false;
  std::optional<std::string> mountpoint;
};

// Trims one path and reports the outcome; nothing goes back to the caller.
void trim_path(const std::string& path, const Args& args) {
  // Non-blocking, so that a FIFO without a writer is refused by the request
  // instead of holding up the walk; directories and devices open as usual. A
  // mount point read from the table may hold a zero byte: the open refuses it
  // rather than pass on the shorter path the kernel would see.
  auto fd = fenko::open_file(path, O_RDONLY | O_NONBLOCK);
  if (!fd) {
    fenko::warn("{}: {}", path, fd.error());
    return;
  }
  fstrim_range range{};
  range.start = args.offset;
  range.len = args.length.value_or(std::numeric_limits<std::uint64_t>::max());
  range.minlen = args.minimum;
  if (::ioctl(fd->get(), FITRIM, &range) != 0) {
    fenko::warn("{}: FITRIM ioctl failed: {}", path, fenko::Error::last_os());
    return;
  }
  fenko::out("{}: {}: {} bytes were trimmed\n", kCommand, path, static_cast<std::uint64_t>(range.len));
}

// "/" itself and everything whose text begins with /proc, /sys or /dev.
bool skipped_mount_point(std::string_view point) {
  return point == "/" || point.starts_with("/proc") || point.starts_with("/sys") || point.starts_with("/dev");
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Discard unused blocks on a mounted filesystem")
      .value(args.offset, {.id = "offset",
                           .short_name = 'o',
                           .help = "Offset in bytes from which to start trimming",
                           .default_text = "0"})
      .value(args.length,
             {.id = "length", .short_name = 'l', .help = "Maximum extent length for trim operations"})
      .value(
          args.minimum,
          {.id = "minimum", .short_name = 'm', .help = "Minimum discard extent (bytes)", .default_text = "0"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "Trim all mounted filesystems"})
      .operand(args.mountpoint, {.id = "mountpoint", .help = "Mountpoint or device"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.all) {
    for (const auto& point : fenko::disk_utils::trim::mount_points("/proc/mounts")) {
      if (!skipped_mount_point(point)) trim_path(point, args);
    }
    return 0;
  }
  if (args.mountpoint) {
    trim_path(*args.mountpoint, args);
    return 0;
  }
  fenko::fail("no mountpoint specified (use -a for all)");
}
