// swapoff: takes swap areas away from the kernel.
#include <sys/swap.h>

#include <string>
#include <vector>

#include "disk-utils/proc_swaps.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {
// Takes the areas from the command line or from the list of active ones and passes them to the
// kernel one by one. A failing area gets a warning and the loop goes on with the next.
constexpr std::string_view kCommand = "swapoff";

struct Args {
  bool all = false;
  bool verbose = false;
  std::vector<std::string> devices;
};

// The path is checked before the system call; os_error must directly follow the failed call,
// because other calls could overwrite errno.
fenko::Result<void> disable_swap(const std::string& path) {
  FENKO_TRY(fenko::check_path(path));
  if (::swapoff(path.c_str()) == -1) return fenko::os_error();
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Disable devices and files for paging and swapping")
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "Disable all swap areas"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .operands(args.devices, {.id = "devices", .help = "Swap devices/files to disable"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.devices.empty() && !args.all) {
    fenko::fail("please supply a device to disable, or use --all");
  }
  // With --all, devices named on the command line are ignored.
  const std::vector<std::string> areas =
      args.all ? fenko::disk_utils::swap::active_swap_names() : args.devices;
  for (const auto& area : areas) {
    if (args.verbose) fenko::out("{}: disabling swap on {}\n", kCommand, area);
    if (auto r = disable_swap(area); !r) fenko::warn("{}: {}", area, r.error());
  }
  // Reached with an empty list only under --all, since no devices without --all has already failed
  // above.
  if (areas.empty() && args.verbose) fenko::out("{}: no active swap areas found\n", kCommand);
  return 0;
}
