/*
 * Lists the mount points in a mount table: mount_points reads the file, and parse_mount_points
 * takes the second field of each line that has one. Table order and duplicates are kept, and text
 * that is not UTF-8 yields none.
 */
#include "disk-utils/trim_mount_points.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::trim {

std::vector<std::string> parse_mount_points(std::string_view table) {
  std::vector<std::string> points;
  if (!is_utf8(table)) return points;
  for (std::string_view line : lines_of(table)) {
    const auto fields = split_white(line);
    if (fields.size() >= 2) points.emplace_back(fields[1]);
  }
  return points;
}

std::vector<std::string> mount_points(const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return {};
  return parse_mount_points(*text);
}

}  // namespace fenko::disk_utils::trim
