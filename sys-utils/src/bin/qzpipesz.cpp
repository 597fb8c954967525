// pipesz: shows or sets the buffer size of a pipe open on one of the
// program's own descriptors (standard input by default).
#include <fcntl.h>

#include <cstdint>
#include <optional>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/runtime.hpp"

namespace {

struct Args {
  std::optional<std::uint64_t> set;
  bool get = false;  // accepted, no effect: showing is the default
  std::optional<std::int32_t> fd;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("pipesz", "Set or examine pipe and FIFO buffer sizes")
      .value(a.set, {.id = "set", .short_name = 's', .help = "Set pipe size"})
      .flag(a.get, {.id = "get", .short_name = 'g', .help = "Get pipe size"})
      .value(a.fd, {.id = "fd", .short_name = 'f', .help = "Fd number"})
      .parse(argc, argv);

  const int fd = a.fd.value_or(0);
  if (a.set) {
    // Only the low 32 bits of the request reach the kernel.
    const auto request = static_cast<std::uint32_t>(*a.set);
    const int size = ::fcntl(fd, F_SETPIPE_SZ, static_cast<unsigned long>(request));
    if (size < 0) fenko::fail("fcntl F_SETPIPE_SZ: {}", fenko::Error::last_os());
    fenko::out("set pipe size: {}\n", size);
    fenko::exit(0);
  }
  const int size = ::fcntl(fd, F_GETPIPE_SZ);
  if (size < 0) fenko::fail("fcntl F_GETPIPE_SZ: {}", fenko::Error::last_os());
  fenko::out("{}\n", size);
  fenko::exit(0);
}
