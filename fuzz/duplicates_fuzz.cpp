// The duplicate linker's block comparison over two files made from the input
// (split at its first zero byte; the second file is the rest, or, with no
// zero byte, the input again): the files are reported equal exactly when
// their bytes are, by the comparison of two descriptors and by the pair check
// that opens the two files as the walk found them; a file always equals
// itself, and a file is never a pair with itself.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/files.hpp"
#include "misc-utils/duplicates.hpp"

namespace {

fenko::UniqueFd open_input(const std::string& path) {
  auto fd = fenko::open_file(path, O_RDONLY);
  FUZZ_CHECK(fd.has_value());
  return std::move(*fd);
}

// A starting point given as a file, as the walk records it.
fenko::misc_utils::FoundFile found(const std::string& path) {
  struct stat st{};
  FUZZ_CHECK(::stat(path.c_str(), &st) == 0);
  return {path, path.size(), fenko::misc_utils::file_id(st), fenko::misc_utils::file_id(st)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fenko::fuzz::TempFile first;
  static fenko::fuzz::TempFile second;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string_view a = zero == std::string_view::npos ? input : input.substr(0, zero);
  const std::string_view b = zero == std::string_view::npos ? input : input.substr(zero + 1);
  const std::string path_a = first.write(a);
  const std::string path_b = second.write(b);
  const auto same = fenko::misc_utils::same_content(open_input(path_a).get(), open_input(path_b).get());
  FUZZ_CHECK(same.has_value());
  FUZZ_CHECK(*same == (a == b));
  const auto self = fenko::misc_utils::same_content(open_input(path_a).get(), open_input(path_a).get());
  FUZZ_CHECK(self.has_value() && *self);
  FUZZ_CHECK(fenko::misc_utils::identical_pair(found(path_a), found(path_b)).has_value() == (a == b));
  FUZZ_CHECK(!fenko::misc_utils::identical_pair(found(path_a), found(path_a)).has_value());
  return 0;
}
