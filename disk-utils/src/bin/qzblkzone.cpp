// blkzone: checks a device path and announces a zone command on it. No zone
// request is sent and the device is never opened; "report" first checks the
// device's queue/zoned attribute under /sys/block.
#include <cstdint>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {
constexpr std::string_view kCommand = "blkzone";

enum class ZoneCommand { report, reset, open, close, finish };

struct Args {
  ZoneCommand command = ZoneCommand::report;
  std::string device;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> count;
  bool verbose = false;
};

std::string_view command_word(ZoneCommand command) {
  switch (command) {
    case ZoneCommand::report:
      return "report";
    case ZoneCommand::reset:
      return "reset";
    case ZoneCommand::open:
      return "open";
    case ZoneCommand::close:
      return "close";
    case ZoneCommand::finish:
      return "finish";
  }
  return {};
}

// The kernel marks a zoned disk "host-aware" or "host-managed"; a path with no
// sysfs name, or a missing or unreadable attribute, counts as not zoned.
bool is_zoned(const std::string& device) {
  if (!fenko::sysfs_name(device)) return false;
  auto model = fenko::block_attribute(device, "queue/zoned");
  return model && (*model == "host-aware" || *model == "host-managed");
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Run zone command on a device")
      .choice(args.command,
              {.id = "command", .help = "Zone command: report, reset, open, close, finish", .required = true},
              {{"report", ZoneCommand::report},
               {"reset", ZoneCommand::reset},
               {"open", ZoneCommand::open},
               {"close", ZoneCommand::close},
               {"finish", ZoneCommand::finish}})
      .operand(args.device, {.id = "device", .help = "Block device", .required = true})
      .value(args.offset, {.id = "offset", .short_name = 'o', .help = "Start zone LBA", .default_text = "0"})
      .value(args.count, {.id = "count", .short_name = 'c', .help = "Maximum number of zones"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .parse(argc, argv);

  // Any kind of file passes, symbolic links followed.
  if (!fenko::file_status(args.device)) fenko::fail("{}: No such file or directory", args.device);

  if (args.command == ZoneCommand::report) {
    if (!is_zoned(args.device)) fenko::fail("{}: not a zoned block device", args.device);
    fenko::out("{} report: device={} offset=0x{:08X}\n", kCommand, args.device, args.offset);
    if (args.count) fenko::out("  count: {}\n", *args.count);
    return 0;
  }

  fenko::out("{} {}: device={} offset=0x{:08X}\n", kCommand, command_word(args.command), args.device,
             args.offset);
  if (args.verbose) fenko::out("  ioctl would be issued to {}\n", args.device);
  return 0;
}
