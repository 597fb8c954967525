// lsblk: the whole disks under /sys/block, each followed by its partitions, as
// an aligned table: name, device numbers, removable and read-only flags, size,
// kind and mount point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/format_size.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "misc-utils/block_listing.hpp"
#include "misc-utils/device_mount_point.hpp"

namespace {

constexpr std::string_view kCommand = "lsblk";
constexpr std::string_view kSysBlock = "/sys/block";

struct Args {
  bool all = false;
  bool bytes = false;
  bool json = false;  // accepted; no effect
  std::optional<std::string> device;
};

// The kernel attribute read: trimmed text, empty when it cannot be read.
std::string read_sysfs(const std::string& path) {
  return fenko::read_attribute(path).value_or("");
}

// The SIZE column of a `size` attribute: bytes in decimal, or the
// human-readable size.
std::string size_text(std::string_view sectors, bool bytes) {
  const std::uint64_t size = fenko::misc_utils::lsblk::size_bytes(sectors);
  return bytes ? std::to_string(size) : fenko::format_size(size);
}

// NAME 12, MAJ:MIN 6, RM 4, RO 3, SIZE 10, TYPE 5, then MOUNTPOINTS unpadded.
// The flags and the size stand right-aligned in rows, and so does SIZE in the header.
// The mount point's control characters, which the kernel leaves as they are,
// are written in the mount table's octal form.
void print_row(std::string_view name, std::string_view dev, std::string_view rm, std::string_view ro,
               std::string_view size, std::string_view type, std::string_view mountpoint) {
  fenko::out("{} {} {} {} {} {} {}\n", fenko::pad_right(name, 12), fenko::pad_right(dev, 6),
             fenko::pad_left(rm, 4), fenko::pad_left(ro, 3), fenko::pad_left(size, 10),
             fenko::pad_right(type, 5), fenko::escape_controls(mountpoint));
}

void print_partitions(const std::string& disk, bool bytes) {
  const std::string disk_dir = std::string(kSysBlock) + "/" + disk;
  const auto entries = fenko::list_directory(disk_dir);
  if (!entries) return;
  for (const std::string& part : fenko::misc_utils::lsblk::partition_names(disk, *entries)) {
    const std::string dev = read_sysfs(disk_dir + "/" + part + "/dev");
    const std::string size = read_sysfs(disk_dir + "/" + part + "/size");
    print_row("├─" + fenko::pad_right(part, 10), dev, "", "", size_text(size, bytes), "part",
              fenko::misc_utils::find_mountpoint("/dev/" + part));
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "List block devices")
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "Show all devices"})
      .flag(args.bytes, {.id = "bytes", .short_name = 'b', .help = "Print sizes in bytes"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON output"})
      .operand(args.device, {.id = "device", .help = "Device to list"})
      .parse(argc, argv);
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);  // the status tells of a failure

  // The header stands even when /sys/block cannot be listed.
  fenko::out("{} {} {} {} {} {} {}\n", fenko::pad_right("NAME", 12), fenko::pad_right("MAJ:MIN", 6),
             fenko::pad_right("RM", 4), fenko::pad_right("RO", 3), fenko::pad_left("SIZE", 10),
             fenko::pad_right("TYPE", 5), "MOUNTPOINTS");
  const auto disks = fenko::or_fail(fenko::list_directory(std::string(kSysBlock)));

  std::optional<std::string_view> wanted;
  if (args.device) {
    wanted = *args.device;
    if (wanted->starts_with("/dev/")) wanted->remove_prefix(5);
  }
  for (const std::string& entry : disks) {
    const std::string name = fenko::utf8_lossy(entry);
    const std::string dir = std::string(kSysBlock) + "/" + name;
    if (!args.all && name.starts_with("loop") && read_sysfs(dir + "/size") == "0") continue;
    if (wanted && *wanted != name) continue;
    const std::string dev = read_sysfs(dir + "/dev");
    const std::string ro = read_sysfs(dir + "/ro");
    const std::string removable = read_sysfs(dir + "/removable");
    const std::string size = read_sysfs(dir + "/size");
    print_row(name, dev, removable, ro, size_text(size, args.bytes), "disk",
              fenko::misc_utils::find_mountpoint("/dev/" + name));
    print_partitions(name, args.bytes);
  }
  return 0;
}
