/*
 * Switches the terminal on standard input to raw mode and back, and turns input, window size
 * changes and timeouts into events. The settings that enter_raw_mode returns are what
 * leave_raw_mode needs to restore the terminal. EventSource::open routes SIGWINCH into a signalfd,
 * so that wait can poll it beside standard input.
 */
#include "fenko/term.hpp"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "fenko/bytes.hpp"
#include "fenko/time.hpp"

namespace fenko::term {
namespace {

constexpr std::size_t kMaxInput = 64;
// The longest single poll; longer waits are made of several.
constexpr std::uint64_t kPieceMs = std::numeric_limits<int>::max();

std::uint64_t monotonic_ms() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

Result<Event> read_input() {
  char buf[kMaxInput];
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  // A non-blocking descriptor with nothing to read gives an input event without bytes, not an
  // error.
  if (n < 0 && errno == EAGAIN) return Event{Event::Kind::input, {}};
  if (n < 0) return os_error();
  // End of input is an error: poll would report it ready again at once, and a looping caller would
  // spin.
  if (n == 0) return os_error(EIO);
  return Event{Event::Kind::input, std::string(buf, static_cast<std::size_t>(n))};
}

}  // namespace

Result<termios> enter_raw_mode() {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return os_error();
  termios raw = saved;
  ::cfmakeraw(&raw);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return os_error();
  return saved;
}

Result<void> leave_raw_mode(const termios& saved) {
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &saved) != 0) return os_error();
  return {};
}

std::uint16_t terminal_rows() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 24;
  return ws.ws_row;
}

Result<EventSource> EventSource::open() {
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  // Blocked first, because a signal that is not blocked is delivered the normal way instead of
  // waiting in the signalfd.
  if (::sigprocmask(SIG_BLOCK, &winch, nullptr) != 0) return os_error();
  const int fd = ::signalfd(-1, &winch, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return os_error();
  return EventSource(UniqueFd(fd));
}

Result<Event> EventSource::wait(std::uint64_t seconds) {
  std::uint64_t remaining = checked_mul(seconds, std::uint64_t{1000}).value_or(UINT64_MAX);
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.get(), POLLIN, 0}};
    const std::uint64_t piece = std::min(remaining, kPieceMs);
    const std::uint64_t start = monotonic_ms();
    const int n = ::poll(fds, 2, static_cast<int>(piece));
    if (n < 0 && errno != EINTR) return os_error();
    if (n > 0) {
      // Input goes first; a resize pending at the same time stays in the signalfd for the next
      // call.
      if (fds[0].revents != 0) return read_input();
      if (fds[1].revents != 0) {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so this drains it and ends.
        while (::read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        return Event{Event::Kind::resize, {}};
      }
    }
    // Also reached after EINTR, so an interrupted poll uses up its time instead of starting the
    // wait again.
    const std::uint64_t elapsed = monotonic_ms() - start;
    if (elapsed >= remaining) return Event{};
    remaining -= elapsed;
  }
}

}  // namespace fenko::term
