// swapon: hands swap areas to the kernel, or lists the active ones.
#include <sys/swap.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk-utils/fstab.hpp"
#include "disk-utils/proc_swaps.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
// Without devices or --all it prints the active areas as a table; otherwise it builds one set of
// flags from the options and uses it for every area. An area that is already active is skipped. A
// failing area gets a warning and the loop goes on with the next.
constexpr std::string_view kCommand = "swapon";
// The largest priority the swapon flags can hold, the same value as SWAP_FLAG_PRIO_MASK.
constexpr std::int32_t kMaxPriority = 0x7FFF;

struct Args {
  bool all = false;
  bool verbose = false;
  bool discard = false;
  std::optional<std::int32_t> priority;
  std::vector<std::string> devices;
};

// Compares the exact text of the names, so another path to the same area does not match and goes
// on to the kernel call. The table is read again on each call, so it reflects areas enabled
// earlier in the same run.
bool is_swap_active(std::string_view path) {
  for (const auto& swap : fenko::disk_utils::swap::read_active_swaps())
    if (swap.name == path) return true;
  return false;
}

// The flags are shared by all areas and built in main. As errno holds the reason for a failure,
// os_error must come straight after the call.
fenko::Result<void> enable_swap(const std::string& path, std::uint32_t flags) {
  FENKO_TRY(fenko::check_path(path));
  if (::swapon(path.c_str(), static_cast<int>(flags)) == -1) return fenko::os_error();
  return {};
}

// A size in KiB: "512K", "7.8M", "8.0G".
std::string kib_size_text(std::uint64_t kib) {
  // Below 1024 KiB the number stays whole; above that it gets one decimal, so 1536 KiB reads
  // "1.5M".
  if (kib < 1024) return fmt::format("{}K", kib);
  if (kib < 1024 * 1024) return fmt::format("{:.1f}M", static_cast<double>(kib) / 1024.0);
  return fmt::format("{:.1f}G", static_cast<double>(kib) / 1048576.0);
}

void show_table() {
  fenko::out("{} {} {} {} PRIO\n", fenko::pad_right("NAME", 40), fenko::pad_right("TYPE", 10),
             fenko::pad_right("SIZE", 12), fenko::pad_right("USED", 12));
  for (const auto& swap : fenko::disk_utils::swap::read_active_swaps()) {
    fenko::out("{} {} {} {} -1\n", fenko::pad_right(swap.name, 40), fenko::pad_right(swap.type, 10),
               fenko::pad_right(kib_size_text(swap.size), 12),
               fenko::pad_right(kib_size_text(swap.used), 12));
  }
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Enable devices and files for paging and swapping")
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "Enable all swap areas listed in /etc/fstab"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .flag(args.discard, {.id = "discard", .short_name = 'd', .help = "Discard freed swap pages"})
      .value(args.priority, {.id = "priority", .short_name = 'p', .help = "Set swap priority"})
      .operands(args.devices, {.id = "devices", .help = "Swap devices/files"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  if (args.devices.empty() && !args.all) {
    show_table();
    return 0;
  }

  // A negative priority leaves the choice to the kernel; one that does not
  // fit the 15-bit field is refused rather than cut.
  std::uint32_t flags = 0;
  if (args.priority && *args.priority > kMaxPriority) {
    fenko::fail("{}: priority out of range (maximum {})", *args.priority, kMaxPriority);
  }
  if (args.priority && *args.priority >= 0) {
    // The kernel heeds the priority bits only when SWAP_FLAG_PREFER is set, so priority 0 also
    // needs it. Priority 5 gives 0x8005.
    flags |= SWAP_FLAG_PREFER | (static_cast<std::uint32_t>(*args.priority) & SWAP_FLAG_PRIO_MASK);
  }
  if (args.discard) flags |= SWAP_FLAG_DISCARD;

  // With --all the list comes from fstab and devices named on the command line are ignored. The
  // choice also sets the tone below: an active area named by hand gets a warning, one from fstab
  // is mentioned only in verbose mode.
  const bool from_fstab = args.all;
  const std::vector<std::string> areas =
      from_fstab ? fenko::disk_utils::swap::fstab_swap_entries() : args.devices;
  for (const auto& area : areas) {
    if (is_swap_active(area)) {
      if (!from_fstab) {
        fenko::warn("{}: already active", area);
      } else if (args.verbose) {
        fenko::out("{}: {} already active\n", kCommand, area);
      }
      continue;
    }
    if (args.verbose) fenko::out("{}: enabling swap on {}\n", kCommand, area);
    if (auto r = enable_swap(area, flags); !r) fenko::warn("{}: {}", area, r.error());
  }
  if (from_fstab && areas.empty() && args.verbose) {
    fenko::warn("no swap entries found in /etc/fstab");
  }
  return 0;
}
