// wall: one message to every terminal under /dev/pts that can be opened for
// writing, after a banner naming the sender and the time. Nothing is ever
// reported and the status is 0.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/time.hpp"
#include "term-utils/messages.hpp"
#include "term-utils/pts_scan.hpp"

namespace {

struct Args {
  bool nobanner = false;
  std::vector<std::string> message;
};

// How long one terminal may hold the program up once it is open.
constexpr std::uint64_t kTerminalLimitNs = 1'000'000'000;

// Writes the text to a terminal open without blocking, waiting for room as
// long as the terminal's time has not run out. False once it has: the rest
// of the terminal's text is dropped. Any other failed write is passed over.
bool write_within(int fd, std::string_view text, std::uint64_t deadline) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return true;
    const std::uint64_t now = fenko::monotonic_nanoseconds();
    if (now >= deadline) return false;
    pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
    const auto wait_ms = static_cast<int>((deadline - now + 999'999) / 1'000'000);
    if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) return true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("wall", "Write a message to all users")
      .flag(a.nobanner, {.id = "nobanner", .short_name = 'n', .help = "Don't print banner"})
      .operands(a.message, {.id = "message", .help = "Message or file"})
      .parse(argc, argv);

  const std::string message = fenko::term_utils::wall_message(a.message, 0);
  const std::string sender = fenko::term_utils::sender_name("someone");
  const std::string time =
      fenko::format_local_time(fenko::wall_clock_now().seconds, "%a %b %e %H:%M:%S %Y").value_or("");
  const std::vector<std::string> pieces = fenko::term_utils::wall_pieces(!a.nobanner, sender, time, message);

  for (const std::string& candidate : fenko::term_utils::pts_candidates()) {
    auto terminal = fenko::open_file(candidate, O_WRONLY);
    if (!terminal) continue;
    const std::uint64_t deadline = fenko::monotonic_nanoseconds() + kTerminalLimitNs;
    const int flags = ::fcntl(terminal->get(), F_GETFL);
    if (flags >= 0) ::fcntl(terminal->get(), F_SETFL, flags | O_NONBLOCK);
    for (const std::string& piece : pieces)
      if (!write_within(terminal->get(), piece, deadline)) break;
  }
  fenko::exit(0);
}
