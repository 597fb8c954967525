/*
 * Turns the names in the block class directory into /dev paths of loop devices; list_loop_devices
 * reads the directory, and loop_device_paths filters and sorts.
 */
#include "disk-utils/loop_devices.hpp"

#include <algorithm>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::loop {

std::vector<std::string> loop_device_paths(const std::vector<std::string>& entries) {
  std::vector<std::string> devices;
  for (const std::string& entry : entries) {
    const std::string name = utf8_lossy(entry);
    // What follows "loop" must be a number, so "loop0" passes and "loop-control" does not.
    if (!name.starts_with("loop") || !parse_u32(std::string_view(name).substr(4))) continue;
    devices.push_back("/dev/" + name);
  }
  // The order is by text, not by number: "/dev/loop10" comes before "/dev/loop2".
  std::ranges::stable_sort(devices);
  return devices;
}

std::vector<std::string> list_loop_devices() {
  const auto entries = list_directory(std::string(kClassBlock));
  if (!entries) return {};
  return loop_device_paths(*entries);
}

std::optional<std::string> backing_file(std::optional<std::string> attribute) {
  if (!attribute || attribute->empty()) return std::nullopt;
  return attribute;
}

}  // namespace fenko::disk_utils::loop
