// The grid of col: text that moves a cursor about (backspaces, carriage
// returns, tabs, line feeds, the reverse line feed BEL) laid out as it would
// stand on the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::text {

struct MotionOptions {
  bool no_backspaces = false;  // a backspace does not move the cursor
  bool forward_only = false;   // the reverse line feed is ignored
};

// The grid for valid UTF-8 text, one character per cell: always at least one
// line; never a TAB, backspace, BEL or ESC in a cell.
std::vector<std::u32string> resolve_motions(std::string_view text, MotionOptions options);

// One grid line as written: trailing White_Space removed, then "\n".
std::string grid_line_text(const std::u32string& line);

}  // namespace fenko::text
