// A filesystem tag (LABEL=label or UUID=uuid) and the device it names through
// the device manager's links under /dev/disk/by-label and /dev/disk/by-uuid.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenko::misc_utils::tags {

// The link a tag names: the tag split at its first "=", both parts trimmed of
// White_Space; the key, compared exactly, chooses "/dev/disk/by-label" (LABEL)
// or "/dev/disk/by-uuid" (UUID), and the value follows after a "/". No value
// for a tag without "=", any other key, or a value that could leave the link
// directory (one holding "/", or ".."). Expects valid UTF-8.
std::optional<std::string> tag_link(std::string_view tag);

// The canonical absolute path of what `link` leads to (every symbolic link,
// "." and ".." resolved), as text with bytes that are not UTF-8 replaced by
// U+FFFD; no value when the link or its target does not exist or the path
// cannot be resolved.
std::optional<std::string> resolve_link(const std::string& link);

}  // namespace fenko::misc_utils::tags
