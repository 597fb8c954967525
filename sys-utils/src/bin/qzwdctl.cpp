// wdctl: the identity, time-out and no-way-out setting of one hardware
// watchdog, read from the kernel's watchdog class directory. The device is
// only checked for existence; it is never opened.
#include <cstdint>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/json.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "sys-utils/watchdog.hpp"

namespace {

struct Args {
  bool reset = false;
  std::optional<std::string> flags;
  bool json = false;
  std::optional<std::string> device;
};

// An attribute that can't be read becomes the text "unknown", so one missing file doesn't stop the
// report. The value stays text throughout and is never parsed as a number.
std::string read_watchdog_attr(std::uint32_t index, std::string_view attribute) {
  return fenko::read_attribute(fmt::format("/sys/class/watchdog/watchdog{}/{}", index, attribute))
      .value_or("unknown");
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("wdctl", "Show hardware watchdog status and control")
      .flag(args.reset, {.id = "reset", .short_name = 'r', .help = "Reset watchdog timer"})
      .value(args.flags, {.id = "flags", .short_name = 'f', .help = "Output flags (status)"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "Output in JSON format"})
      .operand(args.device, {.id = "device", .help = "Watchdog device (default /dev/watchdog)"})
      .parse(argc, argv);

  const std::string device = args.device.value_or("/dev/watchdog");
  // This check comes before any output, so a missing device never leaves half a JSON object
  // behind.
  if (!fenko::file_status(device)) fenko::fail("{}: no such device or watchdog not loaded", device);

  // The index selects the directory for all three reads: index 0 takes the time-out from
  // /sys/class/watchdog/watchdog0/timeout.
  const std::uint32_t index = fenko::sys_utils::watchdog_index(device);
  const std::string timeout = read_watchdog_attr(index, "timeout");
  const std::string identity = read_watchdog_attr(index, "identity");
  const std::string nowayout = read_watchdog_attr(index, "nowayout");

  if (args.json) {
    // A doubled brace is the format string's escape for a single one.
    fenko::out("{{\n");
    fenko::out("   \"device\": {},\n", fenko::json_string(device));
    fenko::out("   \"identity\": {},\n", fenko::json_string(identity));
    // Quoted as a string rather than written as a number, because it may hold "unknown".
    fenko::out("   \"timeout\": {},\n", fenko::json_string(timeout));
    // The last member has no trailing comma; a member added after it needs one here.
    fenko::out("   \"nowayout\": {}\n", fenko::json_string(nowayout));
    fenko::out("}}\n");
  } else {
    // Each label is padded to 20 and followed by a space, so the values line up in one column.
    fenko::out("{} {}\n", fenko::pad_right("Device:", 20), device);
    fenko::out("{} {}\n", fenko::pad_right("Identity:", 20), identity);
    fenko::out("{} {}\n", fenko::pad_right("Timeout:", 20), timeout);
    fenko::out("{} {}\n", fenko::pad_right("No way out:", 20), nowayout);
  }
  return 0;
}
