// dmesg: prints the kernel's message buffer (or /var/log/dmesg when the
// kernel refuses), filtered by level and facility, optionally with local
// dates for the boot-relative stamps; or clears the buffer.
#include <sys/klog.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/time.hpp"
#include "sys-utils/kernel_log.hpp"

namespace {
constexpr std::string_view kCommand = "dmesg";
constexpr int kActionReadAll = 3;
constexpr int kActionClear = 5;
constexpr std::size_t kBufferSize = 1048576;

struct Args {
  bool clear = false;
  bool human = false;
  bool ctime = false;
  std::optional<std::string> facility;
  std::optional<std::string> level;
};

// The kernel's text, or /var/log/dmesg when the kernel refuses.
fenko::Result<std::string> read_log() {
  std::vector<char> buffer(kBufferSize, 0);
  const int n = ::klogctl(kActionReadAll, buffer.data(), static_cast<int>(buffer.size()));
  if (n >= 0) return fenko::utf8_lossy(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  const int kernel_error = errno;
  std::string text = FENKO_TRY(fenko::read_file("/var/log/dmesg"));
  // The kernel's refusal is the latest failed call when the file was read.
  if (!fenko::is_utf8(text)) return fenko::os_error(kernel_error);
  return text;
}

// The stamp of a line's text replaced by its local date; no value when the
// text has no stamp or the date cannot be formed.
std::optional<std::string> with_date(std::string_view text) {
  const auto stamp = fenko::kernel_log::find_stamp(text);
  if (!stamp) return std::nullopt;
  const fenko::WallClock clock = fenko::wall_clock_now();
  const double now = clock.seconds < 0
                         ? 0
                         : static_cast<double>(clock.seconds) + static_cast<double>(clock.nanoseconds) / 1e9;
  const double uptime = fenko::kernel_log::read_uptime();
  const std::int64_t seconds = fenko::kernel_log::wall_seconds(stamp->seconds, now, uptime);
  const auto date = fenko::format_local_time(seconds, "[%a %b %e %T %Y]");
  if (!date) return std::nullopt;
  return fmt::format("{} {}", *date, stamp->rest);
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
  const unsigned levels = args.level ? fenko::kernel_log::level_set(*args.level) : 0xFFu;
  const unsigned facilities = args.facility ? fenko::kernel_log::facility_set(*args.facility) : 0xFFFFu;
  const bool dates = args.ctime || args.human;

  const auto log = read_log();
  if (!log) fenko::fail("read kernel buffer failed: {}", log.error());
  for (const std::string_view line : fenko::lines_of(*log)) {
    const auto [priority, text] = fenko::kernel_log::split_prefix(line);
    if (priority) {
      if ((levels & (1u << priority->level)) == 0) continue;
      if ((facilities & (1u << priority->facility)) == 0) continue;
    }
    if (dates) {
      if (auto dated = with_date(text)) {
        fenko::out("{}\n", *dated);
        continue;
      }
    }
    fenko::out("{}\n", text);
  }
  return 0;
}
