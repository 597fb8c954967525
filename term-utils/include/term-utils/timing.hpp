// The timing file of a recorded session: one line per chunk of the session,
// "{seconds} {bytes}\n", the seconds elapsed since the start with six decimals
// and the chunk's length. The replayer also reads lines with a tag field in
// front, and turns each line's delay into a pause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenko::term_utils::timing {

// "{seconds:.6} {bytes}\n".
std::string format_timing_line(double seconds, std::size_t bytes);

// One line as the replayer reads it.
struct TimingEntry {
  double delay = 0;          // 0 when the field is not a number
  std::uint64_t length = 0;  // 0 when the field is not an unsigned 64-bit number
};

// A line without its line end, split at runs of white space: two fields are
// the delay and the length, three or more a tag (not looked at), the delay and
// the length (later fields ignored). No value for a line of fewer than two
// fields. The delay is a decimal floating-point number (optional sign, digits
// with an optional fraction, optional exponent; inf, infinity and nan in any
// case); the length digits with an optional "+".
std::optional<TimingEntry> parse_timing_line(std::string_view line);

// What to do before a piece: nothing, sleep for a while, or give up because
// the pause cannot be slept (infinite, or 2^64 seconds and more).
struct Pause {
  enum class Kind { none, sleep, too_long };
  Kind kind = Kind::none;
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1000000000
};

// delay / divisor in double precision: no sleep when that is 0, negative or
// not a number; otherwise the pause, rounded up to whole nanoseconds.
Pause pause_for(double delay, double divisor);

// Sleeps for the whole pause on the monotonic clock, resumed after an
// interruption.
void sleep_for(const Pause& pause);

}  // namespace fenko::term_utils::timing
