// The kernel log reader over the text the kernel gives (invalid UTF-8 made
// U+FFFD first, as the reader does). Each line's priority prefix is checked
// against a model of its rule: "<", an unsigned decimal of at most 255 with
// at most one "+" before it, the first ">"; the level is the number's low
// three bits and the facility the four above them. The lines the filters let
// through (levels and facilities from the first three bytes) are checked
// against the model's lines and priorities. A stamp's rest is the end of the
// text with no white space before it, and its date text ends with that rest;
// the filter lists add exactly what their items add one by one; the seconds
// of a date are never negative. The saved log is the bytes as they stand
// when they are UTF-8, else the kernel's refusal.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/kernel_log.hpp"

namespace kl = fenko::sys_utils::kernel_log;

namespace {

struct ModelPriority {
  unsigned level;
  unsigned facility;
  std::string_view text;
};

// The rule of the prefix, written out digit by digit.
std::optional<ModelPriority> model_prefix(std::string_view line) {
  if (line.empty() || line[0] != '<') return std::nullopt;
  std::size_t close = 1;
  while (close < line.size() && line[close] != '>') ++close;
  if (close == line.size()) return std::nullopt;
  std::string_view number = line.substr(1, close - 1);
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  unsigned n = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 255) return std::nullopt;
  }
  return ModelPriority{n % 8, (n / 8) % 16, line.substr(close + 1)};
}

// Lines as the log has them: each "\n" ends one and takes one "\r" before it
// along; a last piece without "\n" is a line too.
std::vector<std::string_view> model_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    std::size_t end = i;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::string text = fenko::utf8_lossy(input);
  const std::uint8_t levels = size > 0 ? bytes[0] : 0xFF;
  const std::uint16_t facilities = static_cast<std::uint16_t>(size > 2 ? bytes[1] | bytes[2] << 8 : 0xFFFF);

  std::vector<std::string_view> expected_shown;
  for (std::string_view line : model_lines(text)) {
    const kl::Prefixed p = kl::split_prefix(line);
    const auto model = model_prefix(line);
    FUZZ_CHECK(p.priority.has_value() == model.has_value());
    if (model) {
      FUZZ_CHECK(p.priority->level == model->level && p.priority->facility == model->facility);
      FUZZ_CHECK(p.text.data() == model->text.data() && p.text.size() == model->text.size());
      if ((levels >> model->level & 1) != 0 && (facilities >> model->facility & 1) != 0)
        expected_shown.push_back(model->text);
    } else {
      FUZZ_CHECK(p.text.data() == line.data() && p.text.size() == line.size());
      expected_shown.push_back(line);
    }
    if (const auto stamp = kl::find_stamp(p.text)) {
      FUZZ_CHECK(p.text.ends_with(stamp->rest));
      FUZZ_CHECK(fenko::trim(stamp->rest).data() == stamp->rest.data() || stamp->rest.empty());
      FUZZ_CHECK(p.text.substr(0, p.text.size() - stamp->rest.size()).find(']') != std::string_view::npos);
      FUZZ_CHECK(kl::wall_seconds(stamp->seconds, 1e9, 5) >= 0);
      if (const auto dated = kl::date_text(*stamp, 1e9, 5))
        FUZZ_CHECK(dated->starts_with('[') && dated->ends_with("] " + std::string(stamp->rest)));
    }
    unsigned level_bits = 0, facility_bits = 0;
    std::string_view rest = line;
    for (;;) {
      const auto comma = rest.find(',');
      level_bits |= kl::level_set(rest.substr(0, comma));
      facility_bits |= kl::facility_set(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    FUZZ_CHECK(kl::level_set(line) == level_bits && kl::facility_set(line) == facility_bits);
  }

  std::vector<std::string_view> shown;
  kl::for_each_shown_line(text, levels, facilities, [&](std::string_view line) { shown.push_back(line); });
  FUZZ_CHECK(shown == expected_shown);

  const auto saved = kl::read_saved_log(file.write(input), EPERM);
  if (fenko::is_utf8(input))
    FUZZ_CHECK(saved.has_value() && *saved == input);
  else
    FUZZ_CHECK(!saved.has_value() && saved.error().code == EPERM);
  return 0;
}
