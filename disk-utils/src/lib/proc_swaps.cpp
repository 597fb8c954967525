/*
 * Parses the kernel's table of active swap areas, either into full records or into names alone.
 * Both parsers run over for_each_area_line, which skips the heading and splits the rest. The two
 * functions that take a path fetch the text through read_table, so an unreadable file looks like a
 * table with no areas.
 */
#include "disk-utils/proc_swaps.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::disk_utils::swap {

namespace {

// The lines after the heading, each split into fields; none for text that is
// not UTF-8.
template <typename F>
void for_each_area_line(std::string_view text, F&& f) {
  if (!is_utf8(text)) return;
  auto lines = lines_of(text);
  for (std::size_t i = 1; i < lines.size(); ++i) f(split_white(lines[i]));
}

std::string read_table(const std::string& path) {
  return read_file(path).value_or("");
}

}  // namespace

std::vector<ActiveSwap> parse_active_swaps(std::string_view text) {
  std::vector<ActiveSwap> swaps;
  for_each_area_line(text, [&](const std::vector<std::string_view>& fields) {
    // Fields after the fourth are ignored, and a number that does not parse counts as 0.
    if (fields.size() < 4) return;
    swaps.push_back(ActiveSwap{
        .name = std::string(fields[0]),
        .type = std::string(fields[1]),
        .size = parse_u64(fields[2]).value_or(0),
        .used = parse_u64(fields[3]).value_or(0),
    });
  });
  return swaps;
}

std::vector<ActiveSwap> read_active_swaps(const std::string& path) {
  return parse_active_swaps(read_table(path));
}

std::vector<std::string> parse_active_swap_names(std::string_view text) {
  std::vector<std::string> names;
  for_each_area_line(text, [&](const std::vector<std::string_view>& fields) {
    // A line too short for a full record still yields its name here.
    if (!fields.empty()) names.emplace_back(fields[0]);
  });
  return names;
}

std::vector<std::string> active_swap_names(const std::string& path) {
  return parse_active_swap_names(read_table(path));
}

}  // namespace fenko::disk_utils::swap
