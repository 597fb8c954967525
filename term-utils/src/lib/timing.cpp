#include "term-utils/timing.hpp"

#include <errno.h>
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/text.hpp"

namespace fenko::term_utils::timing {

std::string format_timing_line(double seconds, std::size_t bytes) {
  return fmt::format("{:.6f} {}\n", seconds, bytes);
}

std::optional<TimingEntry> parse_timing_line(std::string_view line) {
  const std::vector<std::string_view> fields = split_white(line);
  if (fields.size() < 2) return std::nullopt;
  const std::size_t delay_field = fields.size() == 2 ? 0 : 1;
  TimingEntry entry;
  double delay = 0;
  if (!cli::parse_value(fields[delay_field], delay)) entry.delay = delay;
  entry.length = parse_u64(fields[delay_field + 1]).value_or(0);
  return entry;
}

Pause pause_for(double delay, double divisor) {
  const double pause = delay / divisor;
  // Also false for a pause that is not a number.
  if (!(pause > 0)) return {};
  // 2^64: from here on (infinity included) no whole count of seconds holds it.
  constexpr double kTooLong = 18446744073709551616.0;
  if (pause >= kTooLong) return {.kind = Pause::Kind::too_long};
  std::uint64_t seconds = static_cast<std::uint64_t>(pause);
  // Exact: a double minus its own whole part.
  const double nanoseconds = (pause - static_cast<double>(seconds)) * 1e9;
  auto whole = static_cast<std::uint32_t>(nanoseconds);
  if (static_cast<double>(whole) < nanoseconds) ++whole;
  if (whole >= 1'000'000'000u) {
    // Only below 2^53 seconds is there a fraction at all, so this cannot wrap.
    ++seconds;
    whole = 0;
  }
  return {.kind = Pause::Kind::sleep, .seconds = seconds, .nanoseconds = whole};
}

void sleep_for(const Pause& pause) {
  if (pause.kind != Pause::Kind::sleep) return;
  std::uint64_t seconds = pause.seconds;
  long nanoseconds = pause.nanoseconds;
  // A time_t holds less than 2^64 seconds: longer pauses go in pieces.
  constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<time_t>::max());
  for (;;) {
    const std::uint64_t piece = std::min(seconds, kLongest);
    timespec left{.tv_sec = static_cast<time_t>(piece), .tv_nsec = nanoseconds};
    int rc;
    while ((rc = ::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left)) == EINTR) {
    }
    seconds -= piece;
    nanoseconds = 0;
    if (rc != 0 || seconds == 0) return;
  }
}

}  // namespace fenko::term_utils::timing
