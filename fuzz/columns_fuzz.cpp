// The layouts of column on any lines: a table has one line per line that is
// not blank, a list line ends in two blanks, and both stay UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/columns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the separator and the width.
  const unsigned pick = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!fenko::is_utf8(bytes)) return 0;
  std::vector<std::string> lines;
  for (std::string_view line : fenko::lines_of(bytes)) lines.emplace_back(line);
  const std::string separators[] = {"\t", ",", " ", "", "::"};
  const std::string table = fenko::text_utils::table_layout(lines, separators[pick % 5], "  ");
  FUZZ_CHECK(fenko::is_utf8(table));
  const auto kept = std::count_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return !fenko::trim(line).empty(); });
  FUZZ_CHECK(std::count(table.begin(), table.end(), '\n') == kept);

  const std::string list = fenko::text_utils::list_layout(lines, pick);
  FUZZ_CHECK(fenko::is_utf8(list));
  for (std::string_view line : fenko::lines_of(list)) FUZZ_CHECK(line.ends_with("  "));
  return 0;
}
