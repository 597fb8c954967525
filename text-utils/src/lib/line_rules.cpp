#include "text-utils/line_rules.hpp"

#include "fenko/text.hpp"
#include "fenko/unicode.hpp"

namespace fenko::text_utils {
namespace {

// A column number counted from 1 as an index counted from 0; 0 stays 0.
std::uint64_t to_index(std::uint64_t column) {
  return column == 0 ? 0 : column - 1;
}

// The byte offset in `line` where the character with index `target` begins,
// or the line's size when it has no such character; the search starts at byte
// `offset`, where the character with index `index` begins.
std::size_t char_offset(std::string_view line, std::size_t offset, std::uint64_t index,
                        std::uint64_t target) {
  for (; offset < line.size(); ++offset) {
    if ((static_cast<unsigned char>(line[offset]) & 0xC0) == 0x80) continue;
    if (index == target) return offset;
    ++index;
  }
  return line.size();
}

}  // namespace

// Each character is copied from the front of the line to its mirrored place.
void append_reversed(std::string_view line, std::string& out) {
  const std::size_t base = out.size();
  out.resize(base + line.size() + 1);
  char* place = out.data() + base + line.size();
  *place = '\n';
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      *--place = line[i++];
      continue;
    }
    std::size_t length = 1;
    while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
      ++length;
    place -= length;
    for (std::size_t k = 0; k < length; ++k) place[k] = line[i + k];
    i += length;
  }
}

ColumnCut column_cut(std::optional<std::uint64_t> first, std::optional<std::uint64_t> last) {
  ColumnCut cut;
  cut.removes = first.has_value();
  cut.from = first ? to_index(*first) : 0;
  cut.to = last ? to_index(*last) : UINT64_MAX;
  return cut;
}

void append_cut(std::string_view line, const ColumnCut& cut, std::string& out) {
  if (!cut.removes || cut.to < cut.from) {
    out.append(line);
  } else {
    // The byte offsets where the characters `from` and `to` + 1 begin (the
    // line's end when it is shorter); the bytes between them go.
    const std::size_t start = char_offset(line, 0, 0, cut.from);
    const std::size_t rest =
        cut.to == UINT64_MAX ? line.size() : char_offset(line, start, cut.from, cut.to + 1);
    out.append(line.substr(0, start));
    out.append(line.substr(rest));
  }
  out.push_back('\n');
}

Result<void> for_each_match(int fd, std::string_view string, bool ignore_case,
                            const std::function<void(const std::string&)>& each) {
  const std::string key = ignore_case ? to_lower(string) : std::string(string);
  LineReader reader(fd);
  for (;;) {
    auto line = reader.next();
    if (!line) {
      if (line.error().message == kInvalidUtf8) continue;
      return std::unexpected(std::move(line).error());
    }
    if (!*line) return {};
    std::string& text = **line;
    if (ignore_case ? to_lower(text).starts_with(key) : text.starts_with(key)) {
      text.push_back('\n');
      each(text);
    }
  }
}

}  // namespace fenko::text_utils
