// End-to-end tests of qzlosetup against fake /sys/class/block trees in a
// private mount namespace; the run against a real loop device is in the
// device test file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using Tree = std::map<std::string, std::string>;

// The name is padded to 12 characters and the two numbers to 8, with a space after each. SIZELIMIT
// has 9 letters, so the later headings stand one column to the right of their values.
constexpr std::string_view kHeader = "NAME         SIZELIMIT OFFSET   BACK-FILE\n";

// /sys/class/block entries: a directory per device, bound ones with their
// backing-file attribute.
Tree loop_tree(const std::map<std::string, std::optional<std::string>>& devices) {
  // In a tree, a key ending in a slash is a directory and other keys are files with the value as
  // content. A value starting with -> makes a symbolic link, as used in the find test.
  Tree tree;
  for (const auto& [name, backing] : devices) {
    tree[name + "/"] = "";
    // A device with nullopt gets a bare directory without the attribute, which is how a free
    // device looks. An empty or blank string would still create the file and make the device count
    // as bound.
    if (backing) tree[name + "/loop/backing_file"] = *backing;
  }
  return tree;
}

// Runs the program with class_block in place of /sys/class/block, so results do not depend on the
// loop devices of the host. Tests that need the directory to be absent cannot use this and set up
// their own options.
RunResult losetup(std::vector<std::string> args, const Tree& class_block) {
  RunOptions options;
  options.args = std::move(args);
  options.trees["/sys/class/block"] = class_block;
  return fenko::testing::run("qzlosetup", options);
}

// One run with its own device tree. Both output streams and the exit status are compared, so an
// err of "" also demands that nothing is written to stderr.
struct Case {
  std::string name;
  std::vector<std::string> args;
  Tree tree;
  std::string out;
  std::string err;
  int status;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names the case and its arguments in a failure, since all cases share the one expect_result
    // call below.
    SCOPED_TRACE(c.name + " " + ::testing::PrintToString(c.args));
    RunResult res = losetup(c.args, c.tree);
    fenko::testing::expect_result(res, c.out, c.err, c.status);
  }
}

// loop0 and loop10 bound, loop1 and loop2 free, and entries that are not
// loop devices at all.
Tree mixed_tree() {
  // The names probe what counts as a loop device: "loop" followed by digits alone, with a value
  // that fits 32 bits. Thus loop007 and loop4294967295 are listed, while loop4294967296, loop0p1
  // and a bare loop are not, even with a backing file. The blanks around the path of loop10 must
  // be trimmed, but the one inside it kept.
  Tree tree = loop_tree({{"loop0", "/srv/a.img\n"},
                         {"loop1", std::nullopt},
                         {"loop2", std::nullopt},
                         {"loop10", "  /srv/b c.img \n"},
                         {"loop007", "/srv/seven.img\n"},
                         {"loop4294967295", std::nullopt},
                         {"loop4294967296", "/srv/too-big.img\n"},
                         {"loop0p1", "/srv/part.img\n"},
                         {"loop-control", std::nullopt},
                         {"loop", "/srv/bare.img\n"},
                         {"loopx1", std::nullopt},
                         {"vda", std::nullopt},
                         {"zram0", std::nullopt}});
  return tree;
}

// Rows are in bytewise name order, so loop007 comes before loop1 and loop10 before loop2. A free
// device keeps its row, which ends in the blank after the offset. The last name is longer than 12
// characters and pushes its row to the right instead of being cut.
const std::string kMixedListing = std::string(kHeader) +
                                  "/dev/loop0   0        0        /srv/a.img\n"
                                  "/dev/loop007 0        0        /srv/seven.img\n"
                                  "/dev/loop1   0        0        \n"
                                  "/dev/loop10  0        0        /srv/b c.img\n"
                                  "/dev/loop2   0        0        \n"
                                  "/dev/loop4294967295 0        0        \n";

// With devices present, no option, -l and -a print the same table. With none they differ: no
// option still prints the header, whereas -l and -a print nothing. All of them exit with 0.
TEST(Losetup, Listing) {
  const Tree none = loop_tree({{"vda", std::nullopt}, {"loop-control", std::nullopt}});
  check({
      {"no option", {}, mixed_tree(), kMixedListing, "", 0},
      {"list", {"-l"}, mixed_tree(), kMixedListing, "", 0},
      {"all", {"--all"}, mixed_tree(), kMixedListing, "", 0},
      {"list ignores the device", {"-l", "/dev/loop0"}, mixed_tree(), kMixedListing, "", 0},
      {"no loop device, no option", {}, none, std::string(kHeader), "", 0},
      {"no loop device, list", {"-l"}, none, "", "", 0},
      {"no loop device, all", {"-a"}, none, "", "", 0},
  });
}

// A backing file that cannot be shown leaves an empty column in the listing and exit status 0, but
// asking for that one device is an error with status 1.
TEST(Losetup, UnreadableBackingFilesShowEmpty) {
  // The byte 0xFF never occurs in valid UTF-8, so loop1 has an attribute that exists but cannot be
  // decoded. loop3 is a sound entry that shows the listing goes on after the bad ones.
  Tree tree = loop_tree(
      {{"loop0", " \t\n"}, {"loop1", "/srv/\xff.img\n"}, {"loop2", std::nullopt}, {"loop3", "/ok\n"}});
  tree["loop2/loop/backing_file/"] = "";  // a directory where the file should be
  check({
      {"listing",
       {},
       tree,
       std::string(kHeader) + "/dev/loop0   0        0        \n"
                              "/dev/loop1   0        0        \n"
                              "/dev/loop2   0        0        \n"
                              "/dev/loop3   0        0        /ok\n",
       "",
       0},
      {"blank", {"/dev/loop0"}, tree, "", "losetup: /dev/loop0: not a loop device or no backing file\n", 1},
      {"not UTF-8",
       {"/dev/loop1"},
       tree,
       "",
       "losetup: /dev/loop1: not a loop device or no backing file\n",
       1},
      {"directory", {"loop2"}, tree, "", "losetup: loop2: not a loop device or no backing file\n", 1},
  });
}

// A missing directory gives the same results as one without loop devices: an empty listing with
// status 0, but an error for -f or a named device.
TEST(Losetup, WithoutTheClassDirectory) {
  // A tree over /sys/class that has no "block" entry.
  for (const auto& [args, out, err, status] :
       std::vector<std::tuple<std::vector<std::string>, std::string, std::string, int>>{
           {{}, std::string(kHeader), "", 0},
           {{"-l"}, "", "", 0},
           {{"-f"}, "", "losetup: cannot find an unused loop device\n", 1},
           {{"loop0"}, "", "losetup: loop0: not a loop device or no backing file\n", 1},
       }) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunOptions options;
    options.args = args;
    // Replaces the parent directory, because a tree placed on /sys/class/block itself would make
    // that path exist.
    options.trees["/sys/class"] = {{"net/", ""}};
    RunResult res = fenko::testing::run("qzlosetup", options);
    fenko::testing::expect_result(res, out, err, status);
  }
}

// The first free device is the first in the order of the listing, so loop10 is chosen before
// loop2. Whether a device is free depends on the existence of its backing_file, not on the content
// being readable.
TEST(Losetup, FindTheFirstFreeDevice) {
  Tree blank_bound = loop_tree({{"loop0", "/srv/a.img\n"}, {"loop1", " \n"}, {"loop2", std::nullopt}});
  Tree dir_bound = loop_tree({{"loop0", std::nullopt}, {"loop1", std::nullopt}});
  // Reading this as a file fails, yet the path exists, so loop0 counts as bound and the search
  // moves on to loop1.
  dir_bound["loop0/loop/backing_file/"] = "";
  Tree dangling = loop_tree({{"loop0", std::nullopt}, {"loop1", std::nullopt}});
  // The link itself is there but its target is not. A check that follows links finds nothing, so
  // loop0 is reported as free; one that looked at the link alone would answer loop1.
  dangling["loop0/loop/backing_file"] = "->/nonexistent/backing_file";
  check({
      {"bytewise order",
       {"-f"},
       loop_tree({{"loop0", "/a\n"}, {"loop1", "/b\n"}, {"loop2", std::nullopt}, {"loop10", std::nullopt}}),
       "/dev/loop10\n",
       "",
       0},
      {"a blank attribute still counts as bound", {"--find"}, blank_bound, "/dev/loop2\n", "", 0},
      {"a directory counts as bound", {"-f"}, dir_bound, "/dev/loop1\n", "", 0},
      {"a dangling link counts as free", {"-f"}, dangling, "/dev/loop0\n", "", 0},
      {"partitions and control are not devices",
       {"-f"},
       loop_tree({{"loop0", "/a\n"},
                  {"loop0p1", std::nullopt},
                  {"loop-control", std::nullopt},
                  {"loop", std::nullopt}}),
       "",
       "losetup: cannot find an unused loop device\n",
       1},
      {"all bound",
       {"-f"},
       loop_tree({{"loop0", "/a\n"}, {"loop1", "/b\n"}}),
       "",
       "losetup: cannot find an unused loop device\n",
       1},
      {"no loop device",
       {"-f"},
       loop_tree({{"vda", std::nullopt}}),
       "",
       "losetup: cannot find an unused loop device\n",
       1},
      {"find wins over detach", {"-f", "-d", "/dev/loop0"}, mixed_tree(), "/dev/loop1\n", "", 0},
  });
}

// Detaching is announced on stdout without looking the operand up, so an unknown device and plain
// nonsense succeed too. The missing operand is the one error, and it is reported even when -l is
// given. With the find test this fixes the precedence: -f before -d before -l.
TEST(Losetup, Detach) {
  check({
      {"announced", {"-d", "/dev/loop0"}, mixed_tree(), "losetup: detaching /dev/loop0\n", "", 0},
      {"device need not exist",
       {"--detach", "/dev/loop99"},
       mixed_tree(),
       "losetup: detaching /dev/loop99\n",
       "",
       0},
      {"not checked at all", {"-d", "nonsense"}, mixed_tree(), "losetup: detaching nonsense\n", "", 0},
      {"detach wins over list",
       {"-d", "-l", "/dev/loop0"},
       mixed_tree(),
       "losetup: detaching /dev/loop0\n",
       "",
       0},
      {"no device", {"-d"}, mixed_tree(), "", "losetup: no device specified for detach\n", 1},
      {"no device, with list",
       {"-l", "-d"},
       mixed_tree(),
       "",
       "losetup: no device specified for detach\n",
       1},
  });
}

// The lookup uses the last component of the operand, while the output repeats the operand as
// typed: /dev/./loop0/ finds loop0 but keeps its spelling. Operands without a usable last
// component, such as /, .. or an empty string, get the same message as an unbound or unknown
// device.
TEST(Losetup, OneDevice) {
  check({
      {"path", {"/dev/loop0"}, mixed_tree(), "/dev/loop0: []: (0) /srv/a.img\n", "", 0},
      {"bare name", {"loop0"}, mixed_tree(), "loop0: []: (0) /srv/a.img\n", "", 0},
      {"trailing slash and dot",
       {"/dev/./loop0/"},
       mixed_tree(),
       "/dev/./loop0/: []: (0) /srv/a.img\n",
       "",
       0},
      {"trimmed", {"/dev/loop10"}, mixed_tree(), "/dev/loop10: []: (0) /srv/b c.img\n", "", 0},
      {"unbound",
       {"/dev/loop1"},
       mixed_tree(),
       "",
       "losetup: /dev/loop1: not a loop device or no backing file\n",
       1},
      {"no such device",
       {"/dev/loop9"},
       mixed_tree(),
       "",
       "losetup: /dev/loop9: not a loop device or no backing file\n",
       1},
      {"a backing file is not a device",
       {"/srv/a.img"},
       mixed_tree(),
       "",
       "losetup: /srv/a.img: not a loop device or no backing file\n",
       1},
      {"root", {"/"}, mixed_tree(), "", "losetup: /: not a loop device or no backing file\n", 1},
      {"dot", {"."}, mixed_tree(), "", "losetup: .: not a loop device or no backing file\n", 1},
      {"dot dot", {".."}, mixed_tree(), "", "losetup: ..: not a loop device or no backing file\n", 1},
      {"empty", {""}, mixed_tree(), "", "losetup: : not a loop device or no backing file\n", 1},
  });
}

TEST(Losetup, UsageErrors) {
  // An unknown option, a second device, a repeated flag and a value given to a flag that takes
  // none.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-x"}, {"/dev/loop0", "/dev/loop1"}, {"-l", "-l"}, {"--list=1"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult res = losetup(args, mixed_tree());
    fenko::testing::expect_usage_error(res);
  }
}

TEST(Losetup, Help) {
  fenko::testing::expect_help("qzlosetup",
                              "Set up and control loop devices\n"
                              "\n"
                              "Usage: qzlosetup [OPTIONS] [DEVICE]\n"
                              "\n"
                              "Arguments:\n"
                              "  [DEVICE]  Loop device or backing file\n"
                              "\n"
                              "Options:\n"
                              "  -l, --list    List all loop devices\n"
                              "  -f, --find    Find and print first unused loop device\n"
                              "  -d, --detach  Detach the loop device\n"
                              "  -a, --all     List all associated loop devices\n"
                              "  -h, --help    Print help\n");
}

}  // namespace
