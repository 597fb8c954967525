// The layouts of column on any lines, against a model written from the rule:
// a table has one row per line that is not blank, its cells cut at every
// occurrence of the separator (between every two characters for an empty
// one), every cell but a row's last padded with blanks to as many characters
// as its column's widest cell has bytes, the cells joined by the output
// separator; a list has the words of all lines in slots of the longest word's
// bytes plus two characters, as many slots a line as fit in the width (at
// least one). Both stay UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/columns.hpp"

namespace {

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string_view text, std::size_t width) {
  const std::size_t have = characters(text);
  return std::string(text) + std::string(width > have ? width - have : 0, ' ');
}

bool blank(std::string_view line) {
  for (char32_t c : fenko::utf8_decode(line))
    if (!fenko::is_white_space(c)) return false;
  return true;
}

std::vector<std::string> model_cells(std::string_view line, std::string_view separator) {
  std::vector<std::string> cells(1);
  if (separator.empty()) {
    for (char32_t c : fenko::utf8_decode(line)) {
      cells.emplace_back();
      fenko::utf8_append(cells.back(), c);
    }
    cells.emplace_back();
    return cells;
  }
  for (std::size_t i = 0; i < line.size();) {
    if (line.substr(i, separator.size()) == separator) {
      cells.emplace_back();
      i += separator.size();
    } else {
      cells.back().push_back(line[i++]);
    }
  }
  return cells;
}

std::string model_table(const std::vector<std::string>& lines, std::string_view separator,
                        std::string_view output_separator) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths;
  for (const std::string& line : lines)
    if (!blank(line)) rows.push_back(model_cells(line, separator));
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      out += i + 1 < row.size() ? padded(row[i], widths[i]) + std::string(output_separator) : row[i];
    out += "\n";
  }
  return out;
}

std::string model_list(const std::vector<std::string>& lines, std::uint64_t width) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::string word;
    for (char32_t c : fenko::utf8_decode(line)) {
      if (fenko::is_white_space(c)) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        fenko::utf8_append(word, c);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  if (words.empty()) return "";
  std::size_t longest = 0;
  for (const std::string& word : words) longest = std::max(longest, word.size());
  const std::size_t slot = longest + 2;
  const std::size_t per_line = std::max<std::size_t>(width / slot, 1);
  std::string out;
  for (std::size_t row = 0; row < words.size(); row += per_line) {
    for (std::size_t i = row; i < std::min(words.size(), row + per_line); ++i) out += padded(words[i], slot);
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the separators and the width.
  const unsigned pick = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!fenko::is_utf8(bytes)) return 0;
  std::vector<std::string> lines;
  for (std::string_view line : fenko::lines_of(bytes)) lines.emplace_back(line);
  const std::string separators[] = {"\t", ",", " ", "", "::"};
  const std::string output_separators[] = {"  ", "|", "", "\u2192"};
  const std::string& separator = separators[pick % 5];
  const std::string& output_separator = output_separators[(pick / 5) % 4];
  const std::string table = fenko::text_utils::table_layout(lines, separator, output_separator);
  FUZZ_CHECK(fenko::is_utf8(table));
  const auto kept = std::count_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return !fenko::trim(line).empty(); });
  FUZZ_CHECK(std::count(table.begin(), table.end(), '\n') == kept);
  FUZZ_CHECK(table == model_table(lines, separator, output_separator));

  const std::string list = fenko::text_utils::list_layout(lines, pick);
  FUZZ_CHECK(fenko::is_utf8(list));
  for (std::string_view line : fenko::lines_of(list)) FUZZ_CHECK(line.ends_with("  "));
  FUZZ_CHECK(list == model_list(lines, pick));
  return 0;
}
