// The overstrike rule of colcrt: a character, a backspace and a character
// become one character, and an underscore among the two marks it underlined.
#pragma once

#include <string>
#include <string_view>

namespace fenko::text_utils {

struct OverstrikeLine {
  // The characters to show, trailing White_Space removed.
  std::string text;
  // "-" under each underlined character and a blank under any other, trailing
  // blanks removed; empty when no character is underlined or when underlines
  // are not shown.
  std::string markers;
};

// One line (valid UTF-8, without its line end). Overstrikes are found from
// the left and do not overlap; a backspace that does not stand between two
// characters is kept as it is.
OverstrikeLine resolve_overstrikes(std::string_view line, bool show_underline);

// The line as colcrt writes it, added to `out`: the text and "\n", then the
// markers and "\n" when there are any. Most lines hold no backspace: such a
// line is its own text less its trailing White_Space, taken as it stands.
void append_overstruck(std::string_view line, bool show_underline, std::string& out);

}  // namespace fenko::text_utils
