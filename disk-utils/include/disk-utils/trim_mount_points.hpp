// The mount points of a mount table (/proc/mounts) as fstrim walks them. This
// is a rule of its own, looser than the platform's mount-table reader: a line
// needs two white-space-separated fields, not four, and the table is refused
// only as a whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::disk_utils::trim {

// The second field of every line that has at least two, in table order, as it
// stands (no escapes undone). Text that is not UTF-8 lists nothing.
std::vector<std::string> parse_mount_points(std::string_view table);
// The mount points of the table at `path`; an unreadable table lists nothing.
std::vector<std::string> mount_points(const std::string& path);

}  // namespace fenko::disk_utils::trim
