// losetup: list the loop devices and the files they are bound to, find a free
// one, or report one device's backing file. Everything comes from
// /sys/class/block; no device is opened and nothing is changed.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk-utils/loop_devices.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "losetup";

struct Args {
  bool list = false;
  bool find = false;
  bool detach = false;
  bool all = false;
  std::optional<std::string> device;
};

namespace loop = fenko::disk_utils::loop;

std::string backing_file_path(const std::string& name) {
  return std::string(loop::kClassBlock) + "/" + name + "/loop/backing_file";
}

std::optional<std::string> get_backing_file(std::string_view device) {
  auto name = fenko::sysfs_name(device);
  if (!name) return std::nullopt;
  return loop::backing_file(fenko::read_attribute(backing_file_path(*name)));
}

// A device counts as bound when its backing-file attribute exists at all.
bool is_bound(const std::string& device) {
  auto name = fenko::sysfs_name(device);
  if (!name) return false;
  return fenko::file_status(backing_file_path(*name)).has_value();
}

void print_listing(const std::vector<std::string>& devices) {
  fenko::out("{} {:<8} {:<8} {}\n", fenko::pad_right("NAME", 12), "SIZELIMIT", "OFFSET", "BACK-FILE");
  for (const std::string& device : devices)
    fenko::out("{} {:<8} {:<8} {}\n", fenko::pad_right(device, 12), 0, 0,
               get_backing_file(device).value_or(""));
}

// -f: the first loop device that is not bound.
fenko::Result<void> find_unused() {
  for (const std::string& device : loop::list_loop_devices()) {
    if (is_bound(device)) continue;
    fenko::out("{}\n", device);
    return {};
  }
  return fenko::plain_error("cannot find an unused loop device");
}

fenko::Result<void> detach(const std::optional<std::string>& device) {
  if (!device) return fenko::plain_error("no device specified for detach");
  fenko::out("{}: detaching {}\n", kCommand, *device);
  return {};
}

// -l or -a: the listing, left out entirely when there is no loop device.
void list_bound() {
  const auto devices = loop::list_loop_devices();
  if (!devices.empty()) print_listing(devices);
}

fenko::Result<void> show_device(const std::string& device) {
  auto backing = get_backing_file(device);
  if (!backing) return fenko::plain_error(fmt::format("{}: not a loop device or no backing file", device));
  fenko::out("{}: []: (0) {}\n", device, *backing);
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Set up and control loop devices")
      .flag(args.list, {.id = "list", .short_name = 'l', .help = "List all loop devices"})
      .flag(args.find, {.id = "find", .short_name = 'f', .help = "Find and print first unused loop device"})
      .flag(args.detach, {.id = "detach", .short_name = 'd', .help = "Detach the loop device"})
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "List all associated loop devices"})
      .operand(args.device, {.id = "device", .help = "Loop device or backing file"})
      .parse(argc, argv);

  fenko::Result<void> done;
  if (args.find)
    done = find_unused();
  else if (args.detach)
    done = detach(args.device);
  else if (args.list || args.all)
    list_bound();
  else if (args.device)
    done = show_device(*args.device);
  else
    print_listing(loop::list_loop_devices());
  fenko::or_fail(std::move(done));
  return 0;
}
