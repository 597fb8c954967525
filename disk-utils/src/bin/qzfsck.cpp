// fsck: checks each device in turn by running the checker "fsck.TYPE" found
// along PATH, and ends with the status of the last check that did not succeed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"

namespace {

// Builds one checker name from the type, then runs that program once per device, waiting for each
// run before starting the next. A failed check does not stop the loop; it only changes the status
// kept for the end. That status starts at 0 and a successful check leaves it alone.
constexpr std::string_view kCommand = "fsck";
constexpr std::string_view kDefaultType = "ext4";

struct Args {
  std::optional<std::string> fs_type;
  bool auto_repair = false;
  bool no_execute = false;
  bool verbose = false;
  std::vector<std::string> devices;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Check and repair a Linux filesystem")
      .value(args.fs_type,
             {.id = "fs_type", .short_name = 't', .long_name = "type", .help = "Filesystem type"})
      .flag(args.auto_repair,
            {.id = "auto_repair", .short_name = 'a', .long_name = fenko::cli::kNone, .help = "Auto repair"})
      .flag(args.no_execute, {.id = "no_execute",
                              .short_name = 'n',
                              .long_name = fenko::cli::kNone,
                              .help = "No execute (check only)"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'V', .help = "Verbose"})
      .operands(args.devices, {.id = "devices", .help = "Devices"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.devices.empty()) fenko::fail("no devices specified");

  // Without -t the name is "fsck.ext4"; one type serves every device of the run.
  const std::string checker = "fsck." + args.fs_type.value_or(std::string(kDefaultType));
  int combined = 0;
  for (const std::string& device : args.devices) {
    if (args.verbose) fenko::warn("calling {} {}", checker, device);
    // Each element is a separate argument, the device ahead of the options: fsck.ext4 /dev/sda1 -a
    // -n.
    std::vector<std::string> words{checker, device};
    if (args.auto_repair) words.emplace_back("-a");
    if (args.no_execute) words.emplace_back("-n");

    auto status = fenko::run_and_wait(words);
    if (!status) {
      fenko::warn("{}: {}", checker, status.error());
      // There is no exit code to pass on here, so 1 stands for the failure and the next device is
      // still tried.
      combined = 1;
    } else if (!status->exited()) {
      combined = 1;
    } else if (status->exit_code() != 0) {
      // Overwrites rather than merges: exit codes 4, 0, 1 end as 1, and 1, 4, 0 end as 4.
      combined = status->exit_code();
    }
  }
  fenko::exit_with_command_status(combined);
}
