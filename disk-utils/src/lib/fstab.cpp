/*
 * Picks the swap entries out of an fstab-style table: the reader hands the file's text to the
 * parser, which keeps the first field of lines whose third is "swap".
 */
#include "disk-utils/fstab.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::swap {

std::vector<std::string> parse_fstab_swap_entries(std::string_view text) {
  std::vector<std::string> entries;
  // One bad byte discards the whole table, not just its line.
  if (!is_utf8(text)) return entries;
  for (auto line : lines_of(text)) {
    if (line.starts_with('#')) continue;
    auto fields = split_white(line);
    if (fields.size() >= 3 && fields[2] == "swap") entries.emplace_back(fields[0]);
  }
  return entries;
}

std::vector<std::string> fstab_swap_entries(const std::string& path) {
  return parse_fstab_swap_entries(read_file(path).value_or(""));
}

}  // namespace fenko::disk_utils::swap
