// The two layouts of column: a table of cells cut at a separator and padded
// to the widest cell of each column, and a list of words in rows of equal
// slots. Widths are counted in bytes and padding in characters, so a column
// whose widest cell has multi-byte characters comes out wider.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::text_utils {

// The cells of one line (valid UTF-8): the whole line cut at every occurrence
// of `separator`; an empty separator cuts between every two characters and
// gives an empty first and last cell.
std::vector<std::string_view> table_cells(std::string_view line, std::string_view separator);

// The table of the lines, as written: lines that are empty or blank dropped,
// every cell of a row but its last padded to its column's width, the cells
// joined by `output_separator`, each row ended by "\n". Empty when no row is
// left.
std::string table_layout(const std::vector<std::string>& lines, std::string_view separator,
                         std::string_view output_separator);

// The words of all lines in slots of the longest word's length plus two, as
// many slots a line as fit in `width` (at least one), each slot padded, each
// line ended by "\n". Empty when there are no words.
std::string list_layout(const std::vector<std::string>& lines, std::uint64_t width);

}  // namespace fenko::text_utils
