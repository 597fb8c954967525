// The uptime reader: the file read through a path gives what its text gives,
// and 0 when the bytes are not UTF-8; the value is the first word's number,
// or 0 when there is no word or it is no number.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check.hpp"
#include "fenko/cli.hpp"
#include "fenko/text.hpp"
#include "sys-utils/kernel_log.hpp"

namespace {
bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const double from_file = fenko::sys_utils::kernel_log::read_uptime(file.write(input));
  if (!fenko::is_utf8(input)) {
    FUZZ_CHECK(from_file == 0);
    return 0;
  }
  const double value = fenko::sys_utils::kernel_log::parse_uptime(input);
  FUZZ_CHECK(same(from_file, value));
  const auto words = fenko::split_white(input);
  double first = 0;
  if (!words.empty() && !fenko::cli::parse_value(words.front(), first)) {
    FUZZ_CHECK(same(value, first));
  } else {
    FUZZ_CHECK(value == 0);
  }
  return 0;
}
