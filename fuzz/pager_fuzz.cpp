// more's page logic on any lines, options and keys, driven as the program
// drives it and compared with a model written from the rule: the lines that
// pass (from line FIRST on, no blank line after a blank line when squeezing)
// come in pages, the first of SIZE lines (at least one); before each further
// page the prompt waits for a key: q or Q quits, Return or "\r" gives a page
// of one line, anything else (or nothing read) a whole page. Without a
// terminal there is no prompt.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "text-utils/pager.hpp"

namespace {

using fenko::text_utils::PageOptions;
using fenko::text_utils::Pager;

// Shown lines end in "\n"; "[more]" stands where the prompt waits, "[quit]"
// where its key quits. Keys past the given ones read as none.
std::string driven(const std::vector<std::string_view>& lines, std::string_view keys, PageOptions options) {
  Pager pager(options);
  std::string out;
  std::size_t next = 0;
  for (std::string_view line : lines) {
    const Pager::Step step = pager.line(line);
    if (step == Pager::Step::skip) continue;
    if (step == Pager::Step::prompt_first) {
      out += "[more]";
      if (!pager.answer(next < keys.size() ? std::optional<char>(keys[next++]) : std::nullopt)) {
        out += "[quit]";
        break;
      }
    }
    out += std::string(line) + "\n";
  }
  return out;
}

bool blank(std::string_view line) {
  for (char32_t c : fenko::utf8_decode(line))
    if (!fenko::is_white_space(c)) return false;
  return true;
}

std::string model(const std::vector<std::string_view>& lines, std::string_view keys, PageOptions options) {
  std::vector<std::string_view> passing;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < options.first) continue;
    if (options.squeeze && blank(lines[i]) && !passing.empty() && blank(passing.back())) continue;
    passing.push_back(lines[i]);
  }
  std::string out;
  const std::uint64_t page = std::max<std::uint64_t>(options.size, 1);
  std::size_t at = 0;
  std::uint64_t this_page = options.prompts ? page : UINT64_MAX;
  std::size_t next = 0;
  for (;;) {
    for (std::uint64_t n = 0; n < this_page && at < passing.size(); ++n)
      out += std::string(passing[at++]) + "\n";
    if (at == passing.size()) return out;
    out += "[more]";
    const std::optional<char> key = next < keys.size() ? std::optional<char>(keys[next++]) : std::nullopt;
    if (key == 'q' || key == 'Q') return out + "[quit]";
    this_page = key == '\n' || key == '\r' ? 1 : page;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A flags byte (squeeze, prompts), the page size and FIRST in one byte
  // each, then the keys up to a zero byte and the lines after it (valid
  // UTF-8, as the line reader gives them).
  if (size < 3) return 0;
  const PageOptions options{.squeeze = (data[0] & 1) != 0,
                            .size = static_cast<std::uint64_t>(data[1] % 32),
                            .first = static_cast<std::uint64_t>(data[2] % 32),
                            .prompts = (data[0] & 2) != 0};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::size_t zero = rest.find('\0');
  const std::string_view keys = zero == std::string_view::npos ? std::string_view() : rest.substr(0, zero);
  const std::string_view text = zero == std::string_view::npos ? rest : rest.substr(zero + 1);
  if (!fenko::is_utf8(text)) return 0;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  FUZZ_CHECK(driven(lines, keys, options) == model(lines, keys, options));
  return 0;
}
