/*
 * Fills the caller's buffer from getrandom, which may deliver fewer bytes than asked, so the loop
 * continues until the buffer is full.
 */
#include "fenko/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace fenko {

Result<void> random_bytes(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace fenko
