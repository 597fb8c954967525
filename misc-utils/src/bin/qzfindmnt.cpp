// findmnt: the mount table, or the entries whose mount point or source is the
// given TARGET, as a padded table printed while the table is read.
#include <fcntl.h>

#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

constexpr std::string_view kCommand = "findmnt";
constexpr std::string_view kMountTable = "/proc/mounts";

struct Args {
  std::optional<std::string> target;
  bool list = false;  // accepted; no effect
  bool json = false;  // leaves out the header, nothing else
  bool all = false;   // accepted; no effect
};

// TARGET in 25, SOURCE in 25, FSTYPE in 10, then OPTIONS unpadded. The kernel
// escapes only blank, tab, newline and backslash, so control characters of a
// mount table field are written in its octal form here; the widths count what
// is printed.
void print_row(std::string_view target, std::string_view source, std::string_view fs_type,
               std::string_view options) {
  fenko::out("{} {} {} {}\n", fenko::pad_right(fenko::escape_controls(target), 25),
             fenko::pad_right(fenko::escape_controls(source), 25),
             fenko::pad_right(fenko::escape_controls(fs_type), 10), fenko::escape_controls(options));
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Find a filesystem")
      .operand(args.target, {.id = "target", .help = "Target mountpoint or device"})
      .flag(args.list, {.id = "list", .short_name = 'l', .help = "List mode"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON output"})
      .flag(args.all, {.id = "all", .short_name = 'A', .help = "Show all filesystems"})
      .parse(argc, argv);

  const fenko::UniqueFd table = fenko::or_fail(fenko::open_file(std::string(kMountTable), O_RDONLY));

  // The header stands before the first line is read.
  if (!args.json) print_row("TARGET", "SOURCE", "FSTYPE", "OPTIONS");
  fenko::read_mount_entries(table.get(), [&args](const fenko::MountEntry& e) {
    if (args.target && e.target != *args.target && e.source != *args.target) return;
    print_row(e.target, e.source, e.fs_type, e.options);
  });
  return 0;
}
