/*
 * Turns a line with backspaces into plain text and, when asked, a second line with "-" under the
 * underlined characters. Lines without a backspace only lose their trailing white space; the
 * others are decoded and resolved first, and both ways must trim alike.
 */
#include "text-utils/overstrike.hpp"

#include "fenko/text.hpp"

namespace fenko::text_utils {

OverstrikeLine resolve_overstrikes(std::string_view line, bool show_underline) {
  const std::u32string c = utf8_decode(line);
  const std::size_t n = c.size();
  std::u32string text;
  std::string markers;
  std::size_t last_marker = 0;  // one past the last "-"
  auto put = [&](char32_t shown, bool underlined) {
    text.push_back(shown);
    markers.push_back(underlined && show_underline ? '-' : ' ');
    if (markers.back() == '-') last_marker = markers.size();
  };
  std::size_t i = 0;
  while (i < n) {
    // Three characters become one and are consumed together, so a result is not overstruck again:
    // in "a\bb\bc" the first three give "a", then "\b" and "c" are copied as they are, since no
    // full triple is left.
    if (i + 2 < n && c[i + 1] == U'\b') {
      if (c[i] == U'_')
        put(c[i + 2], true);
      else if (c[i + 2] == U'_')
        put(c[i], true);
      else
        put(c[i], false);
      i += 3;
    } else {
      put(c[i], false);
      ++i;
    }
  }
  std::size_t end = text.size();
  while (end > 0 && is_white_space(text[end - 1])) --end;
  OverstrikeLine result;
  result.text.reserve(line.size());
  for (std::size_t k = 0; k < end; ++k) utf8_append(result.text, text[k]);
  // Blanks after the last "-" go; with no "-" the markers become empty, which the caller takes as
  // no second line.
  markers.resize(last_marker);
  result.markers = std::move(markers);
  return result;
}

void append_overstruck(std::string_view line, bool show_underline, std::string& out) {
  if (line.find('\b') == std::string_view::npos) {
    out.append(trim_end(line));
    out.push_back('\n');
    return;
  }
  const OverstrikeLine resolved = resolve_overstrikes(line, show_underline);
  out.append(resolved.text);
  out.push_back('\n');
  if (!resolved.markers.empty()) {
    out.append(resolved.markers);
    out.push_back('\n');
  }
}

}  // namespace fenko::text_utils
