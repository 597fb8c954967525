// The System V IPC table reader, from text and from a file the target wrote:
// both agree (nothing when the bytes are not UTF-8), every line but the first
// is kept without its line end, in order; and the short size text of the
// first eight bytes read as a number has its one form for each step.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/sysvipc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  const std::vector<std::string> lines = fenko::sys_utils::sysvipc::table_lines(text);
  const std::vector<std::string_view> all = fenko::lines_of(text);
  FUZZ_CHECK(lines.size() == (all.empty() ? 0 : all.size() - 1));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i] == all[i + 1]);
    FUZZ_CHECK(lines[i].find('\n') == std::string::npos);
  }
  const std::vector<std::string> read = fenko::sys_utils::sysvipc::read_table(file.write(text));
  if (fenko::is_utf8(text))
    FUZZ_CHECK(read == lines);
  else
    FUZZ_CHECK(read.empty());

  std::uint64_t n = 0;
  std::memcpy(&n, bytes, size < sizeof n ? size : sizeof n);
  const std::string human = fenko::sys_utils::sysvipc::human_size(n);
  FUZZ_CHECK(!human.empty());
  const char unit = human.back();
  const std::string_view number(human.data(), human.size() - 1);
  if (n < 1024) {
    FUZZ_CHECK(unit == 'B' && fenko::parse_u64(number) == n);
  } else {
    FUZZ_CHECK(unit == (n < (1u << 20) ? 'K' : n < (1u << 30) ? 'M' : 'G'));
    // Whole part, one decimal, no sign.
    const std::size_t dot = number.find('.');
    FUZZ_CHECK(dot != std::string_view::npos && dot + 2 == number.size());
    FUZZ_CHECK(fenko::parse_u64(number.substr(0, dot)).has_value());
    FUZZ_CHECK(number[dot + 1] >= '0' && number[dot + 1] <= '9');
    // The value is at least one of its unit and at most 1024 of it below G.
    const auto whole = *fenko::parse_u64(number.substr(0, dot));
    FUZZ_CHECK(whole >= 1 && (unit == 'G' || whole <= 1024));
  }
  return 0;
}
