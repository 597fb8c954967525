// lsmem's readers: MemTotal streamed from a file equals the value of the text
// held whole when the bytes are UTF-8 and is 0 otherwise; a value other than 0
// comes from a line that starts with "MemTotal:"; a block size that parses
// is written back in hexadecimal as the text without its leading zeros.
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/meminfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  const int fd = ::memfd_create("meminfo", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(size == 0 || ::write(fd, bytes, size) == static_cast<ssize_t>(size));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  const std::uint64_t streamed = fenko::sys_utils::memory::read_mem_total(fd);
  ::close(fd);
  if (fenko::is_utf8(text)) {
    const std::uint64_t whole = fenko::sys_utils::memory::parse_mem_total(text);
    FUZZ_CHECK(streamed == whole);
    FUZZ_CHECK(whole == 0 || text.starts_with("MemTotal:") ||
               text.find("\nMemTotal:") != std::string_view::npos);
  } else {
    FUZZ_CHECK(streamed == 0);
  }

  if (const auto block = fenko::sys_utils::memory::parse_block_size(text)) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    const std::size_t first = lower.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : lower.substr(first);
    FUZZ_CHECK(fmt::format("{:x}", *block) == digits);
  }
  return 0;
}
