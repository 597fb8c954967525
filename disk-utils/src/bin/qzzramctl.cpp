// zramctl: list the zram devices, find a free one and size it, set a device's
// disk size, compression algorithm and stream count, or reset it, all through
// the kernel's attribute files under /sys/block.
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk-utils/zram.hpp"
#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "zramctl";
constexpr unsigned kMaxFindIndex = 255;

struct Args {
  bool find = false;
  bool list = false;  // accepted; the listing is the default action anyway
  bool reset = false;
  std::optional<std::string> size;
  std::optional<std::string> algorithm;
  std::optional<std::uint32_t> streams;
  std::optional<std::string> device;
};

namespace zram = fenko::disk_utils::zram;

// The size option in bytes, or the message that refuses it.
fenko::Result<std::uint64_t> size_option(const std::string& text) {
  auto bytes = zram::parse_size(text);
  if (!bytes) return fenko::plain_error(fmt::format("invalid size: {}", text));
  return *bytes;
}

std::string attribute_path(std::string_view name, std::string_view attribute) {
  return "/sys/block/" + std::string(name) + "/" + std::string(attribute);
}

// The device's name, or empty text when the path has none.
std::string name_or_empty(std::string_view device) {
  return fenko::sysfs_name(device).value_or("");
}

fenko::Result<void> set_disksize(std::string_view device, std::uint64_t bytes) {
  auto name = fenko::sysfs_name(device);
  if (!name) return fenko::plain_error("bad device name");
  return fenko::write_attribute(attribute_path(*name, "disksize"), std::to_string(bytes));
}

// "/dev/zram..." for every zram entry of /sys/class/block, in bytewise order;
// none when the directory cannot be read.
std::vector<std::string> list_zram_devices() {
  const auto entries = fenko::list_directory("/sys/class/block");
  if (!entries) return {};
  std::vector<std::string> devices;
  for (const std::string& entry : *entries) {
    std::string name = fenko::utf8_lossy(entry);
    if (name.starts_with("zram")) devices.push_back("/dev/" + name);
  }
  std::ranges::stable_sort(devices);
  return devices;
}

std::string disksize_text(std::string_view name) {
  return zram::disksize_text(fenko::read_attribute(attribute_path(name, "disksize")));
}

// The selected algorithm is the one in brackets: "lzo [lzo-rle] zstd".
std::string algorithm_text(std::string_view name) {
  return zram::algorithm_text(fenko::read_attribute(attribute_path(name, "comp_algorithm")));
}

void print_row(std::string_view device, std::string_view disksize, std::string_view algorithm) {
  fenko::out("{} {} {}\n", fenko::pad_right(device, 12), fenko::pad_left(disksize, 12),
             fenko::pad_right(algorithm, 16));
}

void print_listing() {
  const auto devices = list_zram_devices();
  if (devices.empty()) return;
  print_row("NAME", "DISKSIZE", "ALGORITHM");
  for (const std::string& device : devices) {
    const std::string name = name_or_empty(device);
    print_row(device, disksize_text(name), algorithm_text(name));
  }
}

// The first of zram0 to zram255 whose disk size is "0".
std::optional<std::string> find_free_device() {
  for (unsigned n = 0; n <= kMaxFindIndex; ++n) {
    auto content = fenko::read_attribute(attribute_path("zram" + std::to_string(n), "disksize"));
    if (content && *content == "0") return "/dev/zram" + std::to_string(n);
  }
  return std::nullopt;
}

// -f: the first free device, given its disk size when -s is there, shown.
fenko::Result<void> find_device(const Args& args) {
  auto device = find_free_device();
  if (!device) return fenko::plain_error("no free zram device found");
  if (args.size) {
    const std::uint64_t bytes = FENKO_TRY(size_option(*args.size));
    FENKO_TRY(fenko::in_context(set_disksize(*device, bytes), "{}", *device));
  }
  fenko::out("{}\n", *device);
  return {};
}

fenko::Result<void> reset_device(const std::string& device) {
  return fenko::write_attribute(attribute_path(name_or_empty(device), "reset"), "1");
}

// The size is checked before anything is written. The kernel takes a new
// algorithm only while the device has no disk size, so the algorithm goes
// first, then the disk size, then the stream count.
fenko::Result<void> set_up_device(const Args& args, const std::string& device) {
  const std::string name = name_or_empty(device);
  std::optional<std::uint64_t> bytes;
  if (args.size) bytes = FENKO_TRY(size_option(*args.size));
  if (args.algorithm)
    FENKO_TRY(
        fenko::in_context(fenko::write_attribute(attribute_path(name, "comp_algorithm"), *args.algorithm),
                          "{}: algorithm", device));
  if (bytes) FENKO_TRY(fenko::in_context(set_disksize(device, *bytes), "{}", device));
  if (args.streams)
    FENKO_TRY(fenko::in_context(
        fenko::write_attribute(attribute_path(name, "max_comp_streams"), std::to_string(*args.streams)),
        "{}: streams", device));
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Set up and control zram devices")
      .flag(args.find, {.id = "find", .short_name = 'f', .help = "Find and set up a free zram device"})
      .flag(args.list, {.id = "list", .short_name = 'l', .help = "List all zram devices"})
      .flag(args.reset, {.id = "reset", .short_name = 'r', .help = "Reset the device (detach)"})
      .value(args.size, {.id = "size", .short_name = 's', .help = "Size to set (e.g. \"256M\", \"1G\")"})
      .value(args.algorithm, {.id = "algorithm", .short_name = 'a', .help = "Compression algorithm"})
      .value(args.streams, {.id = "streams", .short_name = 't', .help = "Number of streams"})
      .operand(args.device, {.id = "device", .help = "zram device"})
      .parse(argc, argv);

  // Setting up or resetting a device must not be cut short by a closed
  // standard output; the listing only shows.
  if (args.find || args.device) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.find) {
    fenko::or_fail(find_device(args));
  } else if (args.device && args.reset) {
    fenko::or_fail(reset_device(*args.device), "{}: reset", *args.device);
  } else if (args.device) {
    fenko::or_fail(set_up_device(args, *args.device));
  } else {
    print_listing();
  }
  return 0;
}
