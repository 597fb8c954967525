// The grid of col: text that moves a cursor about (backspaces, carriage
// returns, tabs, line feeds, the reverse line feed BEL) laid out as it would
// stand on the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::text_utils {

struct MotionOptions {
  bool no_backspaces = false;  // a backspace does not move the cursor
  bool forward_only = false;   // the reverse line feed is ignored
};

// The grid for valid UTF-8 text, one character per cell: always at least one
// line; never a TAB, backspace, BEL or ESC in a cell. The grid refers to the
// text, which must outlive it.
//
// Most lines are a run of plain characters that ends at a motion character:
// such a line is held as the place where it starts in the text, with no copy.
// Only a line that a motion brings the cursor back over, or that a tab pads,
// gets cells of its own, as UTF-8 text while its characters are placed one
// after another or only ASCII is overwritten, and as cells of four bytes (one
// UTF-8 character each) once a character of another length is overwritten.
class MotionGrid {
 public:
  MotionGrid(std::string_view text, MotionOptions options);

  // The number of lines, at least one.
  std::size_t lines() const { return lines_.size(); }

  // Line i as written, without its "\n": trailing White_Space removed. The
  // view is into the text, the grid or `scratch`, and lasts until the next
  // call with the same scratch.
  std::string_view line_text(std::size_t i, std::string& scratch) const;

 private:
  // A line with cells of its own.
  struct OwnLine {
    std::string bytes;  // UTF-8 text, or 4 bytes per cell when wide
    std::size_t cells = 0;
    bool wide = false;

    void pad_to(std::size_t column);
    void put(std::size_t column, std::string_view character);
    void widen();
  };

  // A line held in place: its start in the text. A line with cells of its
  // own: kOwn and its index in owned_.
  static constexpr std::uint64_t kOwn = std::uint64_t{1} << 63;

  // The line at `row` with cells of its own, copied out of the text first
  // when it is held in place.
  OwnLine& own(std::size_t row);

  std::string_view text_;
  std::vector<std::uint64_t> lines_;
  std::vector<OwnLine> owned_;
};

}  // namespace fenko::text_utils
