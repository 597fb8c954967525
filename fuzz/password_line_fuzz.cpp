// The typed line (password or login name) read from any input: nothing past
// the first "\n" is consumed, and the line is exactly the bytes before it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "login-utils/password_read.hpp"

// Puts the input in an anonymous memory file, has one line read from it, then judges the returned
// state, the buffer and the descriptor's offset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fenko::UniqueFd fd(::memfd_create("typed-line", MFD_CLOEXEC));
  FUZZ_CHECK(static_cast<bool>(fd));
  FUZZ_CHECK(fenko::write_all(fd.get(), input).has_value());
  // The write left the offset at the end, so without this rewind the reader would find no bytes.
  FUZZ_CHECK(::lseek(fd.get(), 0, SEEK_SET) == 0);

  fenko::login_utils::Secret line;
  const fenko::login_utils::LineRead result = fenko::login_utils::read_line(fd.get(), line);

  const std::size_t newline = input.find('\n');
  // For "ab\ncd" this is 3, newline included; without a newline the whole input must be consumed.
  const std::size_t consumed = newline == std::string_view::npos ? input.size() : newline + 1;
  FUZZ_CHECK(::lseek(fd.get(), 0, SEEK_CUR) == static_cast<off_t>(consumed));
  const std::string_view expected = input.substr(0, newline);
  if (input.empty()) {
    FUZZ_CHECK(result == fenko::login_utils::LineRead::end_of_input && line.empty());
  } else if (fenko::is_utf8(expected)) {
    FUZZ_CHECK(result == fenko::login_utils::LineRead::line && line.view() == expected);
    // A NUL inside the line ends the C string early, hence <= and not ==.
    FUZZ_CHECK(std::string_view(line.c_str()).size() <= line.size() && line.c_str()[line.size()] == '\0');
  } else {
    FUZZ_CHECK(result == fenko::login_utils::LineRead::error && line.empty());
  }
  return 0;
}
