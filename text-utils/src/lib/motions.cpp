#include "text-utils/motions.hpp"

#include "fenko/text.hpp"

namespace fenko::text {

std::vector<std::u32string> resolve_motions(std::string_view text, MotionOptions options) {
  std::vector<std::u32string> grid(1);
  std::size_t row = 0;
  std::size_t column = 0;
  const std::u32string chars = utf8_decode(text);
  for (char32_t c : chars) {
    std::u32string& line = grid[row];
    switch (c) {
      case U'\a':  // the reverse line feed
        if (!options.forward_only && row > 0) {
          --row;
          column = 0;
        }
        break;
      case U'\b':
        if (!options.no_backspaces && column > 0) --column;
        break;
      case U'\t': {
        const std::size_t stop = column / 8 * 8 + 8;
        if (line.size() < stop) line.resize(stop, U' ');
        column = stop;
        break;
      }
      case U'\n':
        ++row;
        if (row == grid.size()) grid.emplace_back();
        column = 0;
        break;
      case U'\r':
        column = 0;
        break;
      case U'\x1b':
        break;
      default:
        if (line.size() <= column) line.resize(column + 1, U' ');
        line[column] = c;
        ++column;
        break;
    }
  }
  return grid;
}

std::string grid_line_text(const std::u32string& line) {
  std::size_t end = line.size();
  while (end > 0 && is_white_space(line[end - 1])) --end;
  std::string out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i < end; ++i) utf8_append(out, line[i]);
  out.push_back('\n');
  return out;
}

}  // namespace fenko::text
