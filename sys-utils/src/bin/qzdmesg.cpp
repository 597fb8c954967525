// dmesg: prints the kernel's message buffer (or /var/log/dmesg when the
// kernel refuses), filtered by level and facility, optionally with local
// dates for the boot-relative stamps; or clears the buffer.
#include <sys/klog.h>

#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/time.hpp"
#include "sys-utils/kernel_log.hpp"

namespace {
constexpr std::string_view kCommand = "dmesg";
constexpr int kActionClear = 5;

struct Args {
  bool clear = false;
  bool human = false;
  bool ctime = false;
  std::optional<std::string> facility;
  std::optional<std::string> level;
};

namespace kernel_log = fenko::sys_utils::kernel_log;

// The stamp of a line's text replaced by its local date; no value when the
// text has no stamp or the date cannot be formed.
std::optional<std::string> with_date(std::string_view text) {
  const auto stamp = kernel_log::find_stamp(text);
  if (!stamp) return std::nullopt;
  const fenko::WallClock clock = fenko::wall_clock_now();
  const double now = clock.seconds < 0
                         ? 0
                         : static_cast<double>(clock.seconds) + static_cast<double>(clock.nanoseconds) / 1e9;
  return kernel_log::date_text(*stamp, now, kernel_log::read_uptime());
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Print or control the kernel ring buffer")
      .flag(args.clear, {.id = "clear", .short_name = 'C', .help = "Clear the ring buffer after printing"})
      .flag(args.human, {.id = "human",
                         .short_name = 'H',
                         .help = "Human-readable output (colorized, relative timestamps)"})
      .flag(args.ctime, {.id = "ctime",
                         .short_name = 'T',
                         .help = "Show human-readable timestamps (convert from boot time)"})
      .value(args.facility, {.id = "facility",
                             .short_name = 'f',
                             .help = "Restrict output to defined facilities (comma-separated: "
                                     "kern,user,mail,daemon,auth,syslog,lpr,news)"})
      .value(args.level, {.id = "level",
                          .short_name = 'l',
                          .help = "Restrict output to defined levels (comma-separated: "
                                  "emerg,alert,crit,err,warn,notice,info,debug)"})
      .parse(argc, argv);

  if (args.clear) {
    if (::klogctl(kActionClear, nullptr, 0) < 0) fenko::fail("klogctl: {}", fenko::Error::last_os());
    return 0;
  }

  // A line that cannot be written is lost; the rest still go out.
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  // A filter that is not in force lets every level or facility through.
  const std::uint8_t levels = args.level ? kernel_log::level_set(*args.level) : 0xFF;
  const std::uint16_t facilities = args.facility ? kernel_log::facility_set(*args.facility) : 0xFFFF;
  const bool dates = args.ctime || args.human;

  const std::string log = fenko::or_fail(kernel_log::read_log(), "read kernel buffer failed");
  kernel_log::for_each_shown_line(log, levels, facilities, [dates](std::string_view text) {
    if (dates) {
      if (auto dated = with_date(text)) {
        fenko::out("{}\n", *dated);
        return;
      }
    }
    fenko::out("{}\n", text);
  });
  return 0;
}
