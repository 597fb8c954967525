// whereis: where the executable, the manual pages and the source tree of a
// command lie, by testing a fixed set of candidate paths for each name.
#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"

namespace {

// The three flags narrow the search and can be combined; with none of them set, main searches all
// three kinds.
struct Args {
  bool binaries = false;
  bool manual = false;
  bool sources = false;
  std::vector<std::string> names;
};

// The order here is the output order. Where one directory is a link to another, such as /bin to
// /usr/bin, the same file is listed under both paths.
constexpr std::array<std::string_view, 5> kBinaryDirs = {"/usr/bin", "/usr/sbin", "/bin", "/sbin",
                                                         "/usr/local/bin"};
// The empty suffix tests the bare name, so each directory is asked for "foo" and then "foo.sh":
// ten probes for a name.
constexpr std::array<std::string_view, 2> kBinarySuffixes = {"", ".sh"};
constexpr std::array<std::string_view, 3> kManualDirs = {"/usr/share/man/man1", "/usr/share/man/man8",
                                                         "/usr/share/man/man5"};
// Every suffix is tried in each manual directory, not just the one for its section, which makes 27
// probes for a name; only gzip-compressed pages can match.
constexpr std::array<std::string_view, 9> kManualSuffixes = {".1.gz", ".2.gz", ".3.gz", ".4.gz", ".5.gz",
                                                             ".6.gz", ".7.gz", ".8.gz", ".9.gz"};
constexpr std::array<std::string_view, 1> kSourceDirs = {"/usr/src"};
// One empty suffix reduces the source search to the single path "/usr/src/{name}", while still
// fitting the template.
constexpr std::array<std::string_view, 1> kSourceSuffixes = {""};

// Every candidate "{dir}/{name}{suffix}" that stat finds, whatever its type,
// appended to the line in probe order.
template <std::size_t D, std::size_t S>
void search_dirs(std::string& line, std::string_view name, const std::array<std::string_view, D>& dirs,
                 const std::array<std::string_view, S>& suffixes) {
  for (const std::string_view dir : dirs) {
    for (const std::string_view suffix : suffixes) {
      std::string candidate = std::string(dir) + "/" + std::string(name) + std::string(suffix);
      struct stat st{};
      // stat follows symbolic links, so a dangling link counts as absent. Any other failure, such
      // as a directory that may not be searched, is passed over in the same way without a message.
      if (::stat(candidate.c_str(), &st) != 0) continue;
      // The space goes before each path because the line already starts with "name:", giving for
      // example "ls: /usr/bin/ls /bin/ls".
      line += ' ';
      line += candidate;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("whereis", "Locate the binary, source, and manual page files for a command")
      .flag(args.binaries, {.id = "binaries",
                            .short_name = 'b',
                            .long_name = fenko::cli::kNone,
                            .help = "Search for binaries"})
      .flag(args.manual, {.id = "manual",
                          .short_name = 'm',
                          .long_name = fenko::cli::kNone,
                          .help = "Search for manual pages"})
      .flag(
          args.sources,
          {.id = "sources", .short_name = 's', .long_name = fenko::cli::kNone, .help = "Search for sources"})
      .operands(args.names, {.id = "names", .help = "Names to search for"})
      .parse(argc, argv);
  // Giving "-b" and "-m" together searches both of these and leaves out sources.
  const bool all = !args.binaries && !args.manual && !args.sources;
  for (const std::string& name : args.names) {
    std::string line = name + ":";
    // The groups come out as binaries, manual pages, sources, whatever order the flags were given
    // in.
    if (all || args.binaries) search_dirs(line, name, kBinaryDirs, kBinarySuffixes);
    if (all || args.manual) search_dirs(line, name, kManualDirs, kManualSuffixes);
    if (all || args.sources) search_dirs(line, name, kSourceDirs, kSourceSuffixes);
    // A name found nowhere still prints its "name:" line, and the exit status is 0 all the same.
    fenko::out("{}\n", line);
  }
  return 0;
}
