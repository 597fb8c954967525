#include "text-utils/motions.hpp"

#include <array>
#include <cstring>

#include "fenko/text.hpp"

namespace fenko::text_utils {
namespace {

// The characters that move the cursor or are dropped; every other character
// is placed in a cell.
constexpr std::array<bool, 256> kMotion = [] {
  std::array<bool, 256> table{};
  for (const char c : {'\a', '\b', '\t', '\n', '\r', '\x1b'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// A wide line's cell: one UTF-8 character, NUL bytes after it.
constexpr std::size_t kCell = 4;

// The characters placed one after another from `from` on: up to the first
// motion character or the end of the text.
struct Run {
  std::size_t end;
  std::size_t characters;
};

Run run_at(std::string_view text, std::size_t from) {
  std::size_t characters = 0;
  std::size_t i = from;
  for (; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (kMotion[b]) break;
    characters += (b & 0xC0) != 0x80;
  }
  return {i, characters};
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t sequence_length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace

void MotionGrid::OwnLine::pad_to(std::size_t column) {
  if (cells >= column) return;
  if (wide) {
    for (std::size_t k = cells; k < column; ++k) bytes.append(" \0\0\0", kCell);
  } else {
    bytes.append(column - cells, ' ');
  }
  cells = column;
}

void MotionGrid::OwnLine::put(std::size_t column, std::string_view character) {
  if (column >= cells) {
    pad_to(column);
    bytes.append(character);
    if (wide) bytes.append(kCell - character.size(), '\0');
    ++cells;
    return;
  }
  // Text of one byte per character takes an ASCII character in place; any
  // other change of length would shift the rest of the line, so the line
  // changes to cells of equal size first.
  if (!wide && bytes.size() == cells && character.size() == 1) {
    bytes[column] = character[0];
    return;
  }
  if (!wide) widen();
  char* cell = bytes.data() + column * kCell;
  std::memset(cell, 0, kCell);
  std::memcpy(cell, character.data(), character.size());
}

void MotionGrid::OwnLine::widen() {
  std::string cells_bytes(cells * kCell, '\0');
  std::size_t at = 0;
  for (std::size_t k = 0; k < cells; ++k) {
    const std::size_t length = sequence_length(bytes[at]);
    std::memcpy(cells_bytes.data() + k * kCell, bytes.data() + at, length);
    at += length;
  }
  bytes = std::move(cells_bytes);
  wide = true;
}

MotionGrid::OwnLine& MotionGrid::own(std::size_t row) {
  std::uint64_t& slot = lines_[row];
  if ((slot & kOwn) != 0) return owned_[slot & ~kOwn];
  const Run run = run_at(text_, slot);
  OwnLine& line = owned_.emplace_back();
  line.bytes.assign(text_.substr(slot, run.end - slot));
  line.cells = run.characters;
  slot = kOwn | (owned_.size() - 1);
  return line;
}

MotionGrid::MotionGrid(std::string_view text, MotionOptions options) : text_(text) {
  // A line held in place takes the run of characters it starts with, and a
  // motion character ends that run; nothing else is ever put in it without
  // giving it cells of its own first. While the current line is held in
  // place, `line` is null and `placed` is its length.
  Run run = run_at(text, 0);
  lines_.push_back(0);
  std::size_t row = 0;
  std::size_t column = run.characters;
  std::size_t placed = run.characters;
  OwnLine* line = nullptr;
  std::size_t p = run.end;
  while (p < text.size()) {
    const char c = text[p];
    switch (c) {
      case '\a':  // the reverse line feed
        if (!options.forward_only && row > 0) {
          --row;
          line = &own(row);
          column = 0;
        }
        ++p;
        break;
      case '\b':
        if (!options.no_backspaces && column > 0) --column;
        ++p;
        break;
      case '\t': {
        const std::size_t stop = column / 8 * 8 + 8;
        if (line == nullptr && placed < stop) line = &own(row);
        if (line != nullptr) line->pad_to(stop);
        column = stop;
        ++p;
        break;
      }
      case '\n':
        ++row;
        column = 0;
        ++p;
        if (row < lines_.size()) {
          line = &own(row);
          break;
        }
        lines_.push_back(p);
        line = nullptr;
        run = run_at(text, p);
        column = placed = run.characters;
        p = run.end;
        break;
      case '\r':
        column = 0;
        ++p;
        break;
      case '\x1b':
        ++p;
        break;
      default: {
        if (line == nullptr) line = &own(row);
        const std::size_t length = sequence_length(c);
        line->put(column, text.substr(p, length));
        ++column;
        p += length;
        break;
      }
    }
  }
}

std::string_view MotionGrid::line_text(std::size_t i, std::string& scratch) const {
  const std::uint64_t slot = lines_[i];
  if ((slot & kOwn) == 0) return trim_end(text_.substr(slot, run_at(text_, slot).end - slot));
  const OwnLine& line = owned_[slot & ~kOwn];
  if (!line.wide) return trim_end(line.bytes);
  auto cell = [&line](std::size_t k) {
    const char* at = line.bytes.data() + k * kCell;
    return std::string_view(at, sequence_length(*at));
  };
  std::size_t end = line.cells;
  while (end > 0 && trim_end(cell(end - 1)).empty()) --end;
  scratch.clear();
  for (std::size_t k = 0; k < end; ++k) scratch.append(cell(k));
  return scratch;
}

}  // namespace fenko::text_utils
