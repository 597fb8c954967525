/*
 * Works out a parent path from the text alone, without touching the file system, so links aren't
 * followed and ".." counts as an ordinary component.
 */
#include "sys-utils/mountpoint_parent.hpp"

#include <vector>

namespace fenko::sys_utils {

// Repeated and trailing slashes vanish: "/a//b/" gives "/a", and "a/b" gives "a".
std::string parent_path(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(i, slash - i);
    // "." stays only as the very first component of a relative path.
    if (!part.empty() && (part != "." || (!absolute && i == 0))) parts.push_back(part);
    i = slash + 1;
  }
  // Reached for "/" and also for an empty path.
  if (parts.empty()) return "/";
  if (!absolute && parts.size() == 1) {
    if (parts[0] == ".") return "..";
    if (parts[0] == "..") return "../..";
    return ".";
  }
  parts.pop_back();
  // For "/a" nothing is left to append, so the slash alone is the answer.
  std::string parent = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) parent += '/';
    parent += parts[k];
  }
  return parent;
}

}  // namespace fenko::sys_utils
