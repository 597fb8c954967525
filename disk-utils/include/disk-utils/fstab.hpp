// The file-system table, /etc/fstab: one entry per line, white-space-separated
// fields: device, mount point, type, options, dump and pass; a line starting with "#" is a
// comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::disk_utils::swap {

inline constexpr std::string_view kFstab = "/etc/fstab";

// The first field, as it stands, of every line that is not a comment and whose
// third field is "swap". Text that is not UTF-8 has no entries.
std::vector<std::string> parse_fstab_swap_entries(std::string_view text);
// The entries read from `path`; an unreadable table has none.
std::vector<std::string> fstab_swap_entries(const std::string& path = std::string(kFstab));

}  // namespace fenko::disk_utils::swap
