// What losetup reads from /sys/class/block: the loop devices among its
// entries, and a device's loop/backing_file attribute.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::disk_utils::loop {

inline constexpr std::string_view kClassBlock = "/sys/class/block";

// "/dev/{name}" for every entry named "loop" and a strict decimal number of 32
// bits (ASCII digits after at most one "+"), in bytewise order: "/dev/loop10" comes before
// "/dev/loop2". Bytes that are not UTF-8 become U+FFFD first (and so never
// name a loop device).
std::vector<std::string> loop_device_paths(const std::vector<std::string>& entries);
// The loop devices of kClassBlock; none when it cannot be listed.
std::vector<std::string> list_loop_devices();

// The backing file from the attribute as read (trimmed); no value when the
// attribute is missing or empty (a device that is not bound).
std::optional<std::string> backing_file(std::optional<std::string> attribute);

}  // namespace fenko::disk_utils::loop
