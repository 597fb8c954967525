/*
 * Finds the default CD drive by taking the first name on the "drive name:" line of a text table,
 * with kFallbackDrive for an unreadable file, a missing line or an empty one.
 */
#include "disk-utils/cdrom_info.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::cdrom {

std::string first_drive_path(std::string_view table) {
  for (std::string_view line : lines_of(table)) {
    if (!line.starts_with("drive name:")) continue;
    std::string_view drives = line.substr(line.find(':') + 1);
    // Cuts at a further colon, if any. "drive name: sr1 sr0" gives "/dev/sr1".
    drives = drives.substr(0, drives.find(':'));
    const auto words = split_white(drives);
    if (words.empty()) return std::string(kFallbackDrive);
    return "/dev/" + std::string(words.front());
  }
  return std::string(kFallbackDrive);
}

std::string default_drive_path(const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return std::string(kFallbackDrive);
  return first_drive_path(*text);
}

}  // namespace fenko::disk_utils::cdrom
