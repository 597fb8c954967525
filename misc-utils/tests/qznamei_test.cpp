// namei over a temporary tree: components, prefixes, types, permission bits,
// link targets and the error lines, all on standard output with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

// Error texts carry the system's number: 2 is ENOENT and 20 is ENOTDIR.
const std::string kMissing = "No such file or directory (os error 2)";
const std::string kNotDir = "Not a directory (os error 20)";

// The tree is built once in the constructor and only read by the walks. EXPECT is used because the
// ASSERT macros return from the function, which a constructor does not allow.
struct Tree {
  TempDir dir;
  Tree() {
    EXPECT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
    // The umask cuts down the mode given to mkdir, so chmod sets the exact 1777 that the long
    // listing expects.
    EXPECT_EQ(::chmod(dir.file("d").c_str(), 01777), 0);
    dir.write("d/f", "x");
    EXPECT_EQ(::chmod(dir.file("d/f").c_str(), 0644), 0);
    dir.write("z", "");
    // Mode 0 gives the shortest permission column, "   0", padded to four characters.
    EXPECT_EQ(::chmod(dir.file("z").c_str(), 0), 0);
    EXPECT_EQ(::symlink("d", dir.file("l").c_str()), 0);
    // The target does not exist and holds ESC and DEL. The link is still listed without an error,
    // with "?" for each of the two.
    EXPECT_EQ(::symlink("x\x1b[31m\x7fy", dir.file("esc").c_str()), 0);
    EXPECT_EQ(::mkfifo(dir.file("p").c_str(), 0644), 0);
  }
  RunOptions options() const {
    RunOptions o;
    o.cwd = dir.path();
    return o;
  }
};

TEST(Namei, Walks) {
  Tree t;
  // A link's target is listed below it, indented by two more blanks, before the walk goes on with
  // the next component. Empty components and inner dots are dropped, but a leading "." is kept.
  // After a missing component the walk continues with longer prefixes, so gone/a/b gives three
  // error lines. "?" marks these as well as the fifo and the device.
  const std::vector<Case> cases = {
      {"no paths", {}, "", "", 0},
      {"root", {"/"}, "f: /\n d /\n", "", 0},
      {"device", {"/dev/null"}, "f: /dev/null\n d /\n d dev\n ? null\n", "", 0},
      {"dot start", {"./d"}, "f: ./d\n d .\n d d\n", "", 0},
      {"parent", {"d/../z"}, "f: d/../z\n d d\n d ..\n - z\n", "", 0},
      {"slashes and dots", {"d//f/", "d/./f"}, "f: d//f/\n d d\n - f\nf: d/./f\n d d\n - f\n", "", 0},
      {"empty path", {""}, "f: \n", "", 0},
      {"link in the middle", {"l/f"}, "f: l/f\n l l\n   l d\n - f\n", "", 0},
      {"fifo", {"p"}, "f: p\n ? p\n", "", 0},
      {"controls in a target", {"esc"}, "f: esc\n l esc\n   l x?[31m?y\n", "", 0},
      {"missing component",
       {"gone/a/b"},
       "f: gone/a/b\n ? gone - " + kMissing + "\n ? gone/a - " + kMissing + "\n ? gone/a/b - " + kMissing +
           "\n",
       "",
       0},
      {"not a directory", {"z/a"}, "f: z/a\n - z\n ? z/a - " + kNotDir + "\n", "", 0},
      {"long", {"-l", "d/f", "z"}, "f: d/f\n d 1777 d\n -  644 f\nf: z\n -    0 z\n", "", 0},
      {"x and o change nothing", {"-x", "-o", "l"}, "f: l\n l l\n   l d\n", "", 0},
  };
  fenko::testing::expect_cases("qznamei", cases, t.options());
}

TEST(Namei, HelpAndUsage) {
  fenko::testing::expect_help("qznamei",
                              "Follow a pathname until a terminal point is found\n\n"
                              "Usage: qznamei [OPTIONS] [PATHS]...\n\n"
                              "Arguments:\n"
                              "  [PATHS]...  Pathnames to follow\n\n"
                              "Options:\n"
                              "  -x          Show mount points\n"
                              "  -l          Long listing (show permissions)\n"
                              "  -o          Show owner\n"
                              "  -h, --help  Print help\n");
  // The long listing has a short option only, so "--long" is refused.
  fenko::testing::expect_usage_errors("qznamei", {{"-q"}, {"--long"}, {"\xff"}});
}

}  // namespace
