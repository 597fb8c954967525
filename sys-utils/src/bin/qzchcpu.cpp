// chcpu: switches CPUs on and off line, configures and deconfigures them and
// sets the dispatch mode through the attribute files under
// /sys/devices/system/cpu; without an action it counts the online and present
// CPUs.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/cpu_list.hpp"

namespace {

// Each option stays unset unless it was given, and several may be given together. The order on the
// command line is not kept: main works through them in a fixed order.
struct Args {
  std::optional<std::string> enable;
  std::optional<std::string> disable;
  std::optional<std::string> configure;
  std::optional<std::string> deconfigure;
  std::optional<std::string> dispatch;
};

constexpr std::string_view kCpuDir = "/sys/devices/system/cpu";
// The kernel's highest possible CPU number.
constexpr std::uint32_t kHighestPossibleCpu = 8191;

// A failed read is not reported: it is parsed as empty text, so the caller gets a list either way.
fenko::sys_utils::cpu::CpuList read_cpu_list(const std::string& name) {
  return fenko::sys_utils::cpu::parse_cpu_ranges(
      fenko::read_attribute(fmt::format("{}/{}", kCpuDir, name)).value_or(""));
}

// For CPU 3 with `on` false this writes "0" to /sys/devices/system/cpu/cpu3/online. The signature
// must stay the same as that of set_cpu_configure, since Action holds a pointer to either.
fenko::Result<void> set_cpu_online(std::uint32_t cpu, bool on) {
  return fenko::write_attribute(fmt::format("{}/cpu{}/online", kCpuDir, cpu), on ? "1" : "0");
}

fenko::Result<void> set_cpu_configure(std::uint32_t cpu, bool on) {
  return fenko::write_attribute(fmt::format("{}/cpu{}/configure", kCpuDir, cpu), on ? "1" : "0");
}

struct Action {
  // A reference into main's Args, not a copy, so the Args object has to outlive the table.
  const std::optional<std::string>& list;
  fenko::Result<void> (*change)(std::uint32_t, bool);
  bool on;
  std::string_view word;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  // Set before the first output, so that a reader that goes away does not stop the CPU changes
  // still to be made.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser("chcpu", "Configure CPUs in the system")
      .value(args.enable,
             {.id = "enable", .short_name = 'e', .help = "Enable specified CPUs (e.g. \"0-3,5\")"})
      .value(args.disable,
             {.id = "disable", .short_name = 'd', .help = "Disable specified CPUs (e.g. \"1,3\")"})
      .value(args.configure, {.id = "configure", .short_name = 'c', .help = "Configure CPUs for hotplug"})
      .value(args.deconfigure,
             {.id = "deconfigure", .short_name = 'g', .help = "Deconfigure CPUs for hotplug"})
      .value(args.dispatch,
             {.id = "dispatch", .short_name = 'p', .help = "Set CPU dispatch mode (horizontal or vertical)"})
      .parse(argc, argv);

  // The row order is the order of work: with the same CPU under both enable and disable, the "1"
  // is written first and the "0" after it.
  const Action actions[] = {
      {args.enable, set_cpu_online, true, "enabled"},
      {args.disable, set_cpu_online, false, "disabled"},
      {args.configure, set_cpu_configure, true, "configured"},
      {args.deconfigure, set_cpu_configure, false, "deconfigured"},
  };
  // This asks whether an option was given, not what its text holds: a list that names no CPU still
  // counts as an action and suppresses the counts below.
  const bool any_list =
      std::any_of(std::begin(actions), std::end(actions), [](const Action& a) { return a.list; });
  if (!any_list && !args.dispatch) {
    fenko::out("CPUs online: {}\n", read_cpu_list("online").count());
    fenko::out("CPUs present: {}\n", read_cpu_list("present").count());
    return 0;
  }

  // The present list can only raise the bound: a highest CPU of 15, or no list at all, leaves
  // 8191, while 9000 would give 9000.
  if (any_list) {
    // A range reaches no further than the highest CPU the kernel could have;
    // a number named alone is always tried.
    const std::uint32_t bound = std::max(kHighestPossibleCpu, read_cpu_list("present").highest().value_or(0));
    for (const Action& action : actions) {
      if (!action.list) continue;
      fenko::sys_utils::cpu::for_each_cpu(fenko::sys_utils::cpu::parse_cpu_ranges(*action.list), bound,
                                          [&](std::uint32_t cpu) {
                                            // The callback returns nothing, so a CPU that fails
                                            // gets its warning and the ones after it are still
                                            // tried.
                                            if (auto done = action.change(cpu, action.on); done)
                                              fenko::out("CPU {}: {}\n", cpu, action.word);
                                            else
                                              fenko::warn("CPU {}: {}", cpu, done.error());
                                          });
    }
  }

  if (args.dispatch) {
    const std::string& mode = *args.dispatch;
    // The match is exact, so "Vertical" is refused and nothing is written. Past this test a mode
    // other than "horizontal" can only be "vertical", which the choice between "0" and "1" below
    // relies on.
    if (mode != "horizontal" && mode != "vertical") {
      fenko::warn("unknown dispatch mode '{}' (use horizontal or vertical)", mode);
    } else if (auto done = fenko::write_attribute(fmt::format("{}/dispatching", kCpuDir),
                                                  mode == "horizontal" ? "0" : "1");
               done) {
      fenko::out("CPU dispatching set to: {}\n", mode);
    } else {
      fenko::warn("cannot set dispatch mode: {}", done.error());
    }
  }
  // Failed changes and an unknown mode were only warned about, so they do not alter this status.
  return 0;
}
