// The lines of a text read whole: each "\n" ends a line and goes with one
// "\r" just before it; a last line without "\n" is still a line.
#pragma once

#include <string_view>
#include <vector>

namespace fenko {

inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace fenko
