// The terminal layer: raw mode on standard input, the screen sequences, the
// size query, and a wait for a key or a window-size change with a time-out.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fenko/error.hpp"
#include "fenko/files.hpp"

namespace fenko::term {

// The sequences, written to standard output by the caller.
inline constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
inline constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kTopLeft = "\x1b[1;1H";

// Raw mode on standard input: the settings cfmakeraw gives (no echo, no line
// editing, no signal keys, no output processing). Returns the settings it
// replaced, for leave_raw_mode.
Result<termios> enter_raw_mode();
Result<void> leave_raw_mode(const termios& saved);

// The terminal size query: the rows of the terminal on standard output
// (TIOCGWINSZ), 24 when the query fails.
std::uint16_t terminal_rows();

// What ended a wait.
struct Event {
  enum class Kind { timeout, resize, input };
  Kind kind = Kind::timeout;
  std::string bytes;  // input: one read of the ready bytes, at most 64
};

// Key and window-size events. SIGWINCH is blocked (no handler is installed)
// and read through a signalfd that is polled together with standard input.
class EventSource {
 public:
  static Result<EventSource> open();
  // Waits at most `seconds`; a delay too long for one poll is waited in
  // pieces. Input is one read of what is ready; a read that gives no byte (a
  // terminal that hung up) is the error EIO; a failed read gives its error.
  Result<Event> wait(std::uint64_t seconds);

 private:
  explicit EventSource(UniqueFd signals) : signals_(std::move(signals)) {}
  UniqueFd signals_;
};

}  // namespace fenko::term
