/*
 * Builds the two layouts of column as one string each. For a table, every line that is not blank
 * is cut into cells, the widest cell of each column is found, and only then are the rows written.
 * For a list, the words of all lines are put one after another into slots of equal width. Cells
 * and words are views into the caller's lines, which must stay unchanged until the layout is
 * returned.
 */
#include "text-utils/columns.hpp"

#include <algorithm>

#include "fenko/text.hpp"

namespace fenko::text_utils {

std::vector<std::string_view> table_cells(std::string_view line, std::string_view separator) {
  std::vector<std::string_view> cells;
  // An empty separator would be found at `start` again and again without moving on, so it is
  // handled apart: a blank cell, one cell per character, a blank cell. "ab" gives "", "a", "b",
  // "".
  if (separator.empty()) {
    cells.emplace_back();
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t length = utf8_char_length(line.substr(at));
      cells.push_back(line.substr(at, length));
      at += length;
    }
    cells.emplace_back();
    return cells;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = line.find(separator, start);
    if (found == std::string_view::npos) break;
    cells.push_back(line.substr(start, found - start));
    start = found + separator.size();
  }
  // The rest after the last separator is a cell even when empty, so there is at least one: "a,,b"
  // cut at "," gives "a", "", "b", and "a," gives "a", "".
  cells.push_back(line.substr(start));
  return cells;
}

std::string table_layout(const std::vector<std::string>& lines, std::string_view separator,
                         std::string_view output_separator) {
  std::vector<std::vector<std::string_view>> rows;
  std::vector<std::size_t> widths;
  for (const std::string& line : lines) {
    if (trim(line).empty()) continue;
    rows.push_back(table_cells(line, separator));
    const auto& cells = rows.back();
    if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], cells[i].size());
  }
  std::string out;
  for (const auto& cells : rows) {
    // The last cell of a row is not padded, though it counted towards the width of its column.
    // Rows may be of different lengths.
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      out += pad_right(cells[i], widths[i]);
      out += output_separator;
    }
    out += cells.back();
    out += '\n';
  }
  return out;
}

std::string list_layout(const std::vector<std::string>& lines, std::uint64_t width) {
  std::vector<std::string_view> items;
  std::size_t longest = 0;
  for (const std::string& line : lines)
    for (std::string_view word : split_white(line)) {
      items.push_back(word);
      longest = std::max(longest, word.size());
    }
  std::string out;
  if (items.empty()) return out;
  const std::size_t slot = longest + 2;
  // Width 80 with a longest word of 6 bytes gives slots of 8 and 10 words per row. A width below
  // one slot would give 0, which the modulo below cannot take, so a row holds at least one word.
  const std::uint64_t per_line = std::max<std::uint64_t>(width / slot, 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && i % per_line == 0) out += '\n';
    out += pad_right(items[i], slot);
  }
  out += '\n';
  return out;
}

}  // namespace fenko::text_utils
