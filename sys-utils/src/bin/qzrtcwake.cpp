// rtcwake: sets a real-time clock's wake-up alarm through /sys/class/rtc and
// asks the kernel for a sleep state through /sys/power/state; lists its modes,
// shows the clock's time and alarm, and rehearses a request without doing it.
// The RTC device node is never opened: only its last path component is used.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/rtc_wake.hpp"

namespace {

struct Args {
  std::string device = "/dev/rtc0";
  std::optional<std::uint64_t> seconds;
  std::optional<std::uint64_t> time;
  std::string mode = "standby";
  bool verbose = false;
  bool list_modes = false;
  bool show = false;
};

constexpr std::string_view kModes[] = {"standby", "freeze", "mem", "disk", "off", "no", "on", "show"};
constexpr std::string_view kSleepingModes[] = {"standby", "freeze", "mem", "disk", "off"};

bool is_one_of(std::string_view word, auto const& words) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// Whole seconds of the system time since 1970 (negative before 1970).
std::int64_t now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

void show(const Args& args, const std::string& rtc_dir, bool have_name) {
  std::optional<std::string> time, date;
  if (have_name) {
    time = fenko::read_attribute(rtc_dir + "/time");
    date = fenko::read_attribute(rtc_dir + "/date");
  }
  if (time && date)
    fenko::out("rtcwake: RTC time: {} {}\n", *date, *time);
  else
    fenko::warn("cannot read RTC time from {}", args.device);
  const auto alarm = have_name ? fenko::read_attribute(rtc_dir + "/wakealarm") : std::nullopt;
  if (alarm && !alarm->empty())
    fenko::out("rtcwake: alarm: {}\n", *alarm);
  else
    fenko::out("rtcwake: no alarm set\n");
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("rtcwake", "Enter a system sleep state until specified wakeup time")
      .value(args.device, {.id = "device",
                           .short_name = 'd',
                           .help = "RTC device (default /dev/rtc0)",
                           .default_text = "/dev/rtc0"})
      .value(args.seconds, {.id = "seconds", .short_name = 's', .help = "Wake up after this many seconds"})
      .value(args.time, {.id = "time", .short_name = 't', .help = "Wake up at this Unix timestamp"})
      .value(args.mode, {.id = "mode",
                         .short_name = 'm',
                         .help = "Sleep mode: standby, mem, disk, freeze, off, no, on, show",
                         .default_text = "standby"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .flag(args.list_modes, {.id = "list_modes", .short_name = 'l', .help = "List available sleep modes"})
      .flag(args.show, {.id = "show", .help = "Show current RTC time and alarm, then exit"})
      .parse(argc, argv);

  if (args.list_modes) {
    fenko::out("Available modes:\n");
    for (std::string_view mode : kModes) fenko::out("  {}\n", mode);
    return 0;
  }
  if (!is_one_of(args.mode, kModes))
    fenko::fail("invalid mode '{}'; use --list-modes to see valid modes", args.mode);

  const auto rtc_name = fenko::sysfs_name(args.device);
  const std::string rtc_dir = "/sys/class/rtc/" + rtc_name.value_or("");
  if (args.show || args.mode == "show") {
    show(args, rtc_dir, rtc_name.has_value());
    return 0;
  }

  const auto wake = fenko::sys_utils::wake_time(args.time, args.seconds, now_seconds());
  if (args.mode == "no") {
    if (wake)
      fenko::out("rtcwake: would set wakeup at Unix time {} and return immediately (mode=no)\n", *wake);
    else
      fenko::out("rtcwake: mode=no, no wakeup time specified \u2014 nothing to do\n");
    return 0;
  }
  if (args.mode == "on") {
    if (!wake) fenko::fail_status(0, "--seconds or --time required with mode=on");
    if (args.verbose) fenko::out("rtcwake: setting wakeup at {}\n", *wake);
    fenko::out("rtcwake: would power on the system at Unix time {}\n", *wake);
    return 0;
  }

  // The sleeping modes change the machine's state: output that cannot be
  // written never stops them.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  if (::getuid() != 0)
    fenko::fail("must be root to use sleep mode '{}'; use --mode no to dry-run", args.mode);
  if (!wake) fenko::fail("--seconds or --time is required to set wakeup alarm");
  // The kernel takes an alarm in the past and never fires it: the machine
  // would sleep with nothing to wake it.
  if (*wake <= now_seconds()) fenko::fail("wakeup time {} is not in the future", *wake);

  if (args.verbose) {
    fenko::out("rtcwake: setting RTC wakeup alarm at {}\n", *wake);
    fenko::out("rtcwake: entering sleep mode '{}'\n", args.mode);
  }
  fenko::or_fail(fenko::write_attribute(rtc_dir + "/wakealarm", std::to_string(*wake)), "cannot set alarm");
  const std::string state = args.mode == "off" ? "standby" : args.mode;
  fenko::or_fail(fenko::write_attribute("/sys/power/state", state), "cannot enter sleep state '{}'", state);
  return 0;
}
