/*
 * Finds where a device is mounted by scanning a mount table whose lines start with device and
 * mount point.
 */
#include "misc-utils/device_mount_point.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::misc_utils {

std::string mountpoint_in_table(std::string_view table, std::string_view device) {
  for (std::string_view line : lines_of(table)) {
    const auto fields = split_white(line);
    // The first matching line wins; shorter lines are skipped.
    if (fields.size() >= 2 && fields[0] == device) return std::string(fields[1]);
  }
  return {};
}

std::string find_mountpoint(std::string_view device, const std::string& table_path) {
  auto table = read_text_file(table_path);
  // An unreadable table gives the same empty result as an unlisted device.
  if (!table) return {};
  return mountpoint_in_table(*table, device);
}

}  // namespace fenko::misc_utils
