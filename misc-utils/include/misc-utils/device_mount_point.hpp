// A device's mount point as the block device listing finds it: the mount table
// read whole, by a rule of its own, anew for every look-up.
#pragma once

#include <string>
#include <string_view>

namespace fenko::misc_utils {

// In a mount table held whole as UTF-8 text: the second field of the first line
// that has at least two fields and whose first field is exactly `device`,
// unchanged (escapes such as \040 kept); empty text when no line matches.
std::string mountpoint_in_table(std::string_view table, std::string_view device);

// The table at `table_path` read whole; a file that cannot be read or is not
// UTF-8 as a whole gives empty text.
std::string find_mountpoint(std::string_view device, const std::string& table_path = "/proc/mounts");

}  // namespace fenko::misc_utils
