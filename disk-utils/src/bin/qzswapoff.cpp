// swapoff: takes swap areas away from the kernel.
#include <sys/swap.h>

#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "swapoff";

struct Args {
  bool all = false;
  bool verbose = false;
  std::vector<std::string> devices;
};

// The first field of every line of /proc/swaps after its heading; an
// unreadable table is empty.
std::vector<std::string> active_swap_names() {
  const std::string text = fenko::read_text_file("/proc/swaps").value_or("");
  std::vector<std::string> names;
  auto lines = fenko::lines_of(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto fields = fenko::split_white(lines[i]);
    if (!fields.empty()) names.emplace_back(fields[0]);
  }
  return names;
}

fenko::Result<void> disable_swap(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fenko::plain_error("path contains a zero byte");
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
    fenko::fail_cmd(kCommand, "please supply a device to disable, or use --all");
  }
  const std::vector<std::string> areas = args.all ? active_swap_names() : args.devices;
  for (const auto& area : areas) {
    if (args.verbose) fenko::out("{}: disabling swap on {}\n", kCommand, area);
    if (auto r = disable_swap(area); !r) fenko::err("{}: {}: {}\n", kCommand, area, r.error().text());
  }
  if (areas.empty() && args.verbose) fenko::out("{}: no active swap areas found\n", kCommand);
  return 0;
}
