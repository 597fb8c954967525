// The text functions: UTF-8 decoding, trimming, splitting, the strict number
// parsers, the lower-case mapping, the escaping of controls, the lines of a
// text held whole and the line reader fed through a pipe in chunks of varying
// size.
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "check.hpp"
#include "fenko/cli.hpp"
#include "fenko/text.hpp"
#include "fenko/unicode.hpp"

namespace {

void check_utf8(std::string_view data) {
  const std::string lossy = fenko::utf8_lossy(data);
  FUZZ_CHECK(fenko::is_utf8(lossy));
  if (!fenko::is_utf8(data)) return;
  FUZZ_CHECK(lossy == data);
  std::string again;
  for (char32_t c : fenko::utf8_decode(data)) fenko::utf8_append(again, c);
  FUZZ_CHECK(again == data);
}

// Lower-casing keeps valid text valid, never shortens it by more than the
// two-byte capitals that lower to one byte (U+212A KELVIN SIGN is three bytes,
// "k" one), keeps the bytes of invalid sequences, and leaves no A-Z behind.
void check_lower(std::string_view data) {
  const std::string lower = fenko::to_lower(data);
  FUZZ_CHECK(lower.size() <= 3 * data.size());
  FUZZ_CHECK(3 * lower.size() >= data.size());
  if (fenko::is_utf8(data)) FUZZ_CHECK(fenko::is_utf8(lower));
  for (char c : lower) FUZZ_CHECK(c < 'A' || c > 'Z');
  const std::string valid = fenko::utf8_lossy(data);
  FUZZ_CHECK(fenko::to_lower(fenko::to_lower(valid)) == fenko::to_lower(valid));
}

void check_white(std::string_view data) {
  const std::string text = fenko::utf8_lossy(data);
  const std::string_view view = text;
  const std::string_view trimmed = fenko::trim(view);
  FUZZ_CHECK(trimmed.data() >= view.data() && trimmed.data() + trimmed.size() <= view.data() + view.size());
  FUZZ_CHECK(fenko::trim(trimmed) == trimmed);
  if (!trimmed.empty()) {
    const std::u32string chars = fenko::utf8_decode(trimmed);
    FUZZ_CHECK(!fenko::is_white_space(chars.front()) && !fenko::is_white_space(chars.back()));
  }
  // The words, in order, hold no white space and cover every other character.
  const char* at = view.data();
  std::size_t word_chars = 0;
  for (std::string_view word : fenko::split_white(view)) {
    FUZZ_CHECK(!word.empty() && word.data() >= at);
    at = word.data() + word.size();
    for (char32_t c : fenko::utf8_decode(word)) {
      FUZZ_CHECK(!fenko::is_white_space(c));
      ++word_chars;
    }
  }
  std::size_t other_chars = 0;
  for (char32_t c : fenko::utf8_decode(view)) other_chars += fenko::is_white_space(c) ? 0 : 1;
  FUZZ_CHECK(word_chars == other_chars);
}

// The lines as the line reader gives them: each "\n" ends one, with one "\r"
// before it; a last line without "\n" is a line as it stands.
std::vector<std::string_view> reader_lines(std::string_view data) {
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    const auto nl = data.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(data);
      break;
    }
    std::string_view line = data.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    data.remove_prefix(nl + 1);
  }
  return lines;
}

void check_lines_of(std::string_view data) {
  const auto expected = reader_lines(data);
  const auto lines = fenko::lines_of(data);
  FUZZ_CHECK(lines.size() == expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(lines[i] == expected[i]);
}

// The escaped text holds no control byte, leaves every other byte as it is,
// and reads back to the text when each "\" and three octal digits it wrote
// become their byte again.
void check_escape_controls(std::string_view data) {
  const std::string shown = fenko::escape_controls(data);
  FUZZ_CHECK(fenko::mask_controls(shown) == shown);
  std::string back;
  std::size_t i = 0, from = 0;
  while (i < data.size()) {
    const auto c = static_cast<unsigned char>(data[i]);
    const bool control =
        c < 0x20 || c == 0x7F || (c == 0xC2 && i + 1 < data.size() && (data[i + 1] & 0xE0) == 0x80);
    const std::size_t n = control ? (c == 0xC2 ? 2 : 1) : 0;
    if (n == 0) {
      FUZZ_CHECK(from < shown.size() && shown[from] == data[i]);
      back += shown[from++];
      ++i;
      continue;
    }
    for (std::size_t end = i + n; i < end; ++i, from += 4) {
      FUZZ_CHECK(from + 4 <= shown.size() && shown[from] == '\\');
      back += static_cast<char>((shown[from + 1] - '0') << 6 | (shown[from + 2] - '0') << 3 |
                                (shown[from + 3] - '0'));
    }
  }
  FUZZ_CHECK(from == shown.size() && back == data);
}

void check_line_reader(std::string_view data, std::uint32_t chunk_seed) {
  int fds[2];
  FUZZ_CHECK(::pipe2(fds, O_CLOEXEC) == 0);
  std::thread writer([fd = fds[1], data, chunk_seed] {
    std::uint32_t state = chunk_seed | 1;
    std::size_t done = 0;
    while (done < data.size()) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1 + state % 9000);
      const ssize_t n = ::write(fd, data.data() + done, chunk);
      if (n <= 0) break;  // the reader stopped early
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  fenko::LineReader reader(fds[0]);
  for (std::string_view want : reader_lines(data)) {
    auto line = reader.next();
    if (!fenko::is_utf8(want)) {
      FUZZ_CHECK(!line && line.error().text() == fenko::kInvalidUtf8);
      break;
    }
    FUZZ_CHECK(line && *line && **line == want);
  }
  if (fenko::is_utf8(data) || reader_lines(data).empty()) {
    auto end = reader.next();
    FUZZ_CHECK(end && !*end);
  }
  ::close(fds[0]);
  writer.join();
}

template <class T>
void check_integer(std::string_view text, std::optional<T> value) {
  const auto parsed = fenko::parse_integer<T>(text);
  FUZZ_CHECK(parsed.has_value() == value.has_value());
  if (!value) {
    FUZZ_CHECK(!parsed.error().empty());
    return;
  }
  FUZZ_CHECK(*parsed == *value);
  const std::string back = fmt::format("{}", *value);
  FUZZ_CHECK(fenko::parse_integer<T>(back) == *value);
  // Only digits after at most one sign were taken.
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  FUZZ_CHECK(!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos);
}

void check_numbers(std::string_view text) {
  check_integer(text, fenko::parse_u32(text));
  check_integer(text, fenko::parse_u64(text));
  check_integer(text, fenko::parse_i32(text));
  check_integer(text, fenko::parse_i64(text));
  const auto u64 = fenko::parse_u64(text);
  const auto u32 = fenko::parse_u32(text);
  FUZZ_CHECK(u32.has_value() == (u64 && *u64 <= UINT32_MAX));
  if (u32) FUZZ_CHECK(*u32 == *u64);

  double value = 0;
  if (!fenko::cli::parse_value(text, value)) {
    double again = 0;
    const std::string back = fmt::format("{}", value);
    FUZZ_CHECK(!fenko::cli::parse_value(back, again));
    FUZZ_CHECK(std::isnan(value) ? std::isnan(again) : again == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const bool sigpipe_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  FUZZ_CHECK(sigpipe_ignored);
  std::uint32_t chunk_seed = 0;
  if (size >= 4) {
    chunk_seed = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                 static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  check_utf8(data);
  check_white(data);
  check_lower(data);
  check_lines_of(data);
  check_escape_controls(data);
  check_line_reader(data, chunk_seed);
  check_numbers(data);
  return 0;
}
