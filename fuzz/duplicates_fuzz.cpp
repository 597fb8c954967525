// The duplicate linker's block comparison over two files made from the input
// (split at its first zero byte; the second file is the rest, or, with no
// zero byte, the input again): the files are reported equal exactly when
// their bytes are, and a file always equals itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "misc-utils/duplicates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fenko::fuzz::TempFile first;
  static fenko::fuzz::TempFile second;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string_view a = zero == std::string_view::npos ? input : input.substr(0, zero);
  const std::string_view b = zero == std::string_view::npos ? input : input.substr(zero + 1);
  const std::string path_a = first.write(a);
  const std::string path_b = second.write(b);
  const auto same = fenko::same_content(path_a, path_b);
  FUZZ_CHECK(same.has_value());
  FUZZ_CHECK(*same == (a == b));
  const auto self = fenko::same_content(path_a, path_a);
  FUZZ_CHECK(self.has_value() && *self);
  return 0;
}
