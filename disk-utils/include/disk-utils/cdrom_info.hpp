// The kernel's CD-ROM information table, /proc/sys/dev/cdrom/info: lines of
// "name: value value ..."; the "drive name:" line lists the drives, the first
// one first.
#pragma once

#include <string>
#include <string_view>

namespace fenko::disk_utils::cdrom {

inline constexpr std::string_view kCdromInfo = "/proc/sys/dev/cdrom/info";
inline constexpr std::string_view kFallbackDrive = "/dev/cdrom";

// The first drive of the table: the first word after the colon of the first
// line that starts with "drive name:" (up to a second colon, if any), as
// "/dev/{word}"; kFallbackDrive when there is no such line or no word on it.
std::string first_drive_path(std::string_view table);
// The same from the table at `path`; kFallbackDrive when it cannot be read or
// is not UTF-8.
std::string default_drive_path(const std::string& path = std::string(kCdromInfo));

}  // namespace fenko::disk_utils::cdrom
