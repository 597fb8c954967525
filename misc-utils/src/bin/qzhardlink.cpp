// hardlink: identical copies of a file, found by walking the trees given,
// replaced by hard links to the earliest copy found.
#include <sys/stat.h>

#include <cstdint>
#include <map>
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

struct Found {
  std::string path;  // as text, invalid UTF-8 replaced
  std::size_t start_length;
};

// The path for a person's terminal: the starting point as given, the names
// found below it with their controls masked.
std::string shown(const Found& f) {
  return f.path.substr(0, f.start_length) + fenko::mask_controls(f.path.substr(f.start_length));
}

// Files of different owners or modes are never merged: one would take the
// other's owner and mode.
bool same_owner_and_mode(const struct stat& a, const struct stat& b) {
  return a.st_uid == b.st_uid && a.st_gid == b.st_gid && a.st_mode == b.st_mode;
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

  std::map<std::uint64_t, std::vector<Found>> groups;
  for (const std::string& start : args.directories) {
    fenko::walk(start, [&](const fenko::WalkEntry& entry) {
      if (entry.type != S_IFREG) return;
      struct stat st{};
      const bool is_start = entry.path.size() == entry.start_length;
      if ((is_start ? ::stat(entry.path.c_str(), &st) : ::lstat(entry.path.c_str(), &st)) != 0) return;
      const std::string start_text =
          fenko::utf8_lossy(std::string_view(entry.path).substr(0, entry.start_length));
      groups[static_cast<std::uint64_t>(st.st_size)].push_back(
          {start_text + fenko::utf8_lossy(std::string_view(entry.path).substr(entry.start_length)),
           start_text.size()});
    });
  }

  std::uint64_t count = 0;
  for (const auto& [size, files] : groups) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (std::size_t j = i + 1; j < files.size(); ++j) {
        const std::string& kept = files[i].path;
        const std::string& duplicate = files[j].path;
        struct stat si{}, sj{};
        if (::stat(kept.c_str(), &si) != 0 || ::stat(duplicate.c_str(), &sj) != 0) continue;
        struct stat li{}, lj{};
        if (::lstat(kept.c_str(), &li) != 0 || ::lstat(duplicate.c_str(), &lj) != 0) continue;
        if (si.st_ino == sj.st_ino) continue;
        if (!same_owner_and_mode(si, sj)) continue;
        const auto same = fenko::same_content(kept, duplicate);
        if (!same || !*same) continue;
        if (args.verbose || args.dry_run) fenko::err("{} => {}\n", shown(files[j]), shown(files[i]));
        if (args.dry_run) continue;
        const auto linked = fenko::replace_with_link(kept, li, duplicate, lj);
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
