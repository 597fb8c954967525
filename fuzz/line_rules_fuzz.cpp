// The line rules of rev, colrm and look on any input, each against a model
// written from its rule: rev's line is its characters in reverse order,
// colrm's lacks the characters in columns FIRST to LAST, and look gives the
// valid lines that begin with the string, in file order.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "fenko/unicode.hpp"
#include "text-utils/line_rules.hpp"

namespace {

std::string encode(const std::u32string& characters) {
  std::string out;
  for (char32_t c : characters) fenko::utf8_append(out, c);
  return out;
}

std::string model_reversed(std::string_view line) {
  const std::u32string characters = fenko::utf8_decode(line);
  return encode(std::u32string(characters.rbegin(), characters.rend())) + "\n";
}

// Columns count from 1; a column of 0 is the first; no LAST is the end.
std::string model_cut(std::string_view line, std::optional<std::uint64_t> first,
                      std::optional<std::uint64_t> last) {
  const std::u32string characters = fenko::utf8_decode(line);
  std::u32string kept;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::uint64_t column = i + 1;
    const bool removed = first && column >= std::max<std::uint64_t>(*first, 1) &&
                         (!last || column <= std::max<std::uint64_t>(*last, 1));
    if (!removed) kept.push_back(characters[i]);
  }
  return encode(kept) + "\n";
}

// The lines of a file: each "\n" ends one, with one "\r" just before it; a
// last line without "\n" is still a line.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n') ++end;
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string model_look(std::string_view text, std::string_view string, bool ignore_case) {
  std::string out;
  const std::string key = ignore_case ? fenko::to_lower(string) : std::string(string);
  for (std::string_view line : file_lines(text)) {
    if (!fenko::is_utf8(line)) continue;
    const std::string compared = ignore_case ? fenko::to_lower(line) : std::string(line);
    if (compared.size() >= key.size() && compared.compare(0, key.size(), key) == 0)
      out += std::string(line) + "\n";
  }
  return out;
}

// The file look reads, made once and refilled for every input.
int words_file() {
  static const int fd = ::memfd_create("words", 0);
  if (fd < 0) fenko::fuzz::failed("memfd_create", __FILE__, __LINE__);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A flags byte (FIRST given, LAST given, ignore case), FIRST and LAST in one
  // byte each, then look's string up to a zero byte and the text after it.
  if (size < 3) return 0;
  const std::optional<std::uint64_t> first =
      (data[0] & 1) != 0 ? std::optional<std::uint64_t>(data[1]) : std::nullopt;
  const std::optional<std::uint64_t> last =
      (data[0] & 2) != 0 ? std::optional<std::uint64_t>((data[0] & 8) != 0 ? UINT64_MAX : data[2])
                         : std::nullopt;
  const bool ignore_case = (data[0] & 4) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::size_t zero = rest.find('\0');
  const std::string_view string = zero == std::string_view::npos ? std::string_view() : rest.substr(0, zero);
  const std::string_view text = zero == std::string_view::npos ? rest : rest.substr(zero + 1);

  // rev and colrm are given the valid lines only: the line reader stops at
  // any other.
  const fenko::text_utils::ColumnCut cut = fenko::text_utils::column_cut(first, last);
  for (std::string_view line : file_lines(text)) {
    if (!fenko::is_utf8(line)) continue;
    std::string reversed;
    fenko::text_utils::append_reversed(line, reversed);
    FUZZ_CHECK(reversed == model_reversed(line));
    std::string kept;
    fenko::text_utils::append_cut(line, cut, kept);
    FUZZ_CHECK(kept == model_cut(line, first, last));
  }

  // look's string comes from the command line, which holds UTF-8 only.
  if (!fenko::is_utf8(string)) return 0;
  const int fd = words_file();
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0)
    fenko::fuzz::failed("refill the words file", __FILE__, __LINE__);
  std::string matched;
  FUZZ_CHECK(fenko::text_utils::for_each_match(fd, string, ignore_case,
                                               [&matched](const std::string& line) { matched += line; }));
  FUZZ_CHECK(matched == model_look(text, string, ignore_case));
  return 0;
}
