// The interrupt table reader over text: one record for each line after the
// first that holds a word; the name is the line's words from the first that is
// not a count, one blank between them; the total is the counts summed modulo
// 2^64.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "irq-utils/irq_utils.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto list = fenko::parse_interrupts_text(text);

  std::size_t next = 0;
  bool header = true;
  for (std::string_view line : fenko::lines_of(text)) {
    if (header) {
      header = false;
      continue;
    }
    const auto words = fenko::split_white(line);
    if (words.empty()) continue;
    FUZZ_CHECK(next < list.size());
    const fenko::IrqInfo& info = list[next++];
    FUZZ_CHECK(words[0].starts_with(info.irq) && !info.irq.ends_with(':'));
    FUZZ_CHECK(words[0].substr(info.irq.size()).find_first_not_of(':') == std::string_view::npos);
    std::uint64_t total = 0;
    std::size_t i = 1;
    for (; i < words.size(); ++i) {
      const auto count = fenko::parse_u64(words[i]);
      if (!count) break;
      total += *count;
    }
    std::string name;
    for (std::size_t j = i; j < words.size(); ++j) {
      if (j > i) name += ' ';
      name += words[j];
    }
    FUZZ_CHECK(info.total == total && info.name == name);
  }
  FUZZ_CHECK(next == list.size());
  return 0;
}
