// hardlink: identical copies of a file, found by walking the trees given,
// replaced by hard links to the earliest copy found.
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "misc-utils/duplicates.hpp"

namespace {

struct Args {
  bool dry_run = false;
  bool verbose = false;
  std::vector<std::string> directories;
};

// The path for a person's terminal: the starting point as given, the names
// found below it with their controls masked.
std::string shown(const fenko::misc_utils::FoundFile& f) {
  return f.path.substr(0, f.start_length) + fenko::mask_controls(f.path.substr(f.start_length));
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser("hardlink", "Link multiple copies of a file")
      .flag(args.dry_run, {.id = "dry_run", .short_name = 'n', .help = "Dry run"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose"})
      .operands(args.directories, {.id = "directories", .help = "Directories to process"})
      .parse(argc, argv);

  const auto groups = fenko::misc_utils::collect_files(args.directories);
  std::uint64_t count = 0;
  for (const auto& [size, files] : groups) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (std::size_t j = i + 1; j < files.size(); ++j) {
        const auto pair = fenko::misc_utils::identical_pair(files[i], files[j]);
        if (!pair) continue;
        if (args.verbose || args.dry_run) fenko::err("{} => {}\n", shown(files[j]), shown(files[i]));
        if (args.dry_run) continue;
        const auto linked = fenko::misc_utils::replace_with_link(*pair, files[j]);
        if (!linked) {
          fenko::warn("{}", linked.error());
        } else if (*linked) {
          ++count;
        }
      }
    }
  }
  if (args.verbose) fenko::err("Linked {} files\n", count);
  return 0;
}
