// The daemon's pid file read back: any UTF-8 text gives either no value or a
// process ID above 0 whose own written text reads back to the same number.
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/uuidd_pid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (!fenko::is_utf8(text)) return 0;  // the program refuses such a file before parsing
  const auto pid = fenko::misc_utils::uuidd::parse_pid_file(text);
  if (pid) {
    FUZZ_CHECK(*pid > 0);
    FUZZ_CHECK(fenko::misc_utils::uuidd::parse_pid_file(fenko::misc_utils::uuidd::pid_file_text(*pid)) ==
               pid);
  }
  return 0;
}
