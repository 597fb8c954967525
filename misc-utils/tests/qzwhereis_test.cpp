// whereis in a private mount namespace whose binary, manual and source
// directories are fresh trees the test fills (/bin and /sbin reach the first
// two through the machine's own links).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Builds the directory trees the run sees in place of the machine's own, so every path in the
// expected output comes from here. The name "x" appears in each kind of directory, while "only"
// has a binary and an uncompressed page.
RunOptions fixture() {
  RunOptions o;
  // "dead" is a link to a path that does not exist, and the test expects it to be left out.
  o.trees["/usr/bin"] = {{"x", ""}, {"x.sh", ""}, {"dead", "->/nowhere/at/all"}, {"only", ""}};
  o.trees["/usr/sbin"] = {{"x", ""}};
  o.trees["/usr/local/bin"] = {{"x.sh", ""}};
  o.trees["/usr/share/man/man1"] = {{"x.1", ""}, {"x.8.gz", ""}, {"only.1", ""}};
  o.trees["/usr/share/man/man8"] = {{"x.1.gz", ""}};
  o.trees["/usr/share/man/man5"] = {{"x.5.gz", ""}, {"x.10.gz", ""}};
  o.trees["/usr/src"] = {{"x/", ""}};
  return o;
}

TEST(Whereis, Probes) {
  // Giving the program its own mounts takes root, so other users skip the test.
  skip_unless_root();
  // Paths follow directory order, with x before x.sh inside each. /usr/bin/x and /bin/x are one
  // file reached by two paths, and both are listed.
  const std::string bins =
      " /usr/bin/x /usr/bin/x.sh /usr/sbin/x /bin/x /bin/x.sh /sbin/x /usr/local/bin/x.sh";
  // Only compressed pages appear, so man1/x.1 is absent. x.8.gz counts although it lies in man1,
  // but x.10.gz with its two-digit section does not.
  const std::string mans =
      " /usr/share/man/man1/x.8.gz /usr/share/man/man8/x.1.gz /usr/share/man/man5/x.5.gz";
  const std::vector<Case> cases = {
      {"no names", {}, "", "", 0},
      {"all three lists", {"x"}, "x:" + bins + mans + " /usr/src/x\n", "", 0},
      {"manual and binary: binaries first", {"-m", "-b", "x"}, "x:" + bins + mans + "\n", "", 0},
      {"sources only", {"-s", "x"}, "x: /usr/src/x\n", "", 0},
      {"nothing found", {"none"}, "none:\n", "", 0},
      {"dangling link", {"dead"}, "dead:\n", "", 0},
      {"uncompressed page never found", {"only"}, "only: /usr/bin/only /bin/only\n", "", 0},
      {"empty name lists the directories",
       {""},
       ": /usr/bin/ /usr/sbin/ /bin/ /sbin/ /usr/local/bin/ /usr/src/\n",
       "",
       0},
      {"names in order", {"-b", "none", "only"}, "none:\nonly: /usr/bin/only /bin/only\n", "", 0},
  };
  fenko::testing::expect_cases("qzwhereis", cases, fixture());
}

TEST(Whereis, HelpAndUsage) {
  fenko::testing::expect_help("qzwhereis",
                              "Locate the binary, source, and manual page files for a command\n\n"
                              "Usage: qzwhereis [OPTIONS] [NAMES]...\n\n"
                              "Arguments:\n"
                              "  [NAMES]...  Names to search for\n\n"
                              "Options:\n"
                              "  -b          Search for binaries\n"
                              "  -m          Search for manual pages\n"
                              "  -s          Search for sources\n"
                              "  -h, --help  Print help\n");
  // The options have short names only, so --binaries is refused, as is the byte 0xFF, which is not
  // valid UTF-8.
  fenko::testing::expect_usage_errors("qzwhereis", {{"-x"}, {"--binaries"}, {"\xff"}});
}

}  // namespace
