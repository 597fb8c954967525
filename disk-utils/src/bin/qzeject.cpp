// eject: ejects the medium of a removable-media drive, or closes its tray.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <optional>
#include <string>
#include <string_view>

#include "disk-utils/cdrom_info.hpp"
#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "eject";

static_assert(CDROMEJECT == 0x5309);
static_assert(CDROMCLOSETRAY == 0x5319);

struct Args {
  bool default_drive = false;
  bool toggle = false;
  bool close = false;
  bool verbose = false;
  std::optional<std::string> device;
};
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Eject removable media")
      .flag(args.default_drive, {.id = "default_drive",
                                 .short_name = 'd',
                                 .long_name = "default",
                                 .help = "Eject CD/DVD using the default drive"})
      .flag(args.toggle, {.id = "toggle",
                          .short_name = 'T',
                          .long_name = "traytoggle",
                          .help = "Toggle tray (close if open, open if closed)"})
      .flag(args.close,
            {.id = "close", .short_name = 't', .long_name = "trayclose", .help = "Close the tray"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .operand(args.device, {.id = "device", .help = "Device or mount point"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  const std::string device = args.device ? *args.device : fenko::disk_utils::cdrom::default_drive_path();
  if (args.verbose) fenko::out("{}: device is {}\n", kCommand, device);
  // Whatever the failure: a drive name read from the table may hold a zero
  // byte, which the platform refuses rather than pass on a shorter path.
  if (!fenko::file_status(device)) fenko::fail("device '{}' does not exist", device);

  const unsigned long request = args.close ? CDROMCLOSETRAY : CDROMEJECT;
  const std::string_view action = args.close ? "close tray" : "eject";

  {
    auto fd = fenko::or_fail(fenko::open_file(device, O_RDONLY | O_NONBLOCK), "{}: {}", action, device);
    if (::ioctl(fd.get(), request, 0) != 0) {
      const fenko::Error error = fenko::Error::last_os();
      fd = fenko::UniqueFd();  // the descriptor is closed before the message
      fenko::fail("{}: {}: {}", action, device, error);
    }
  }
  if (args.verbose) fenko::out("{}: {}: {}\n", kCommand, action, device);
  return 0;
}
