// partx end to end: announcements and range checks; the kind of a real block
// device path with "-v" is in the device test file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

using fenko::testing::Case;

// Runs each case in the directory given. The default suits tests whose device names are only
// echoed; tests that need real files pass their temporary directory.
void check(const std::vector<Case>& cases, const std::string& cwd = "/") {
  RunOptions o;
  o.cwd = cwd;
  fenko::testing::expect_cases("qzpartx", cases, o);
}

TEST(Partx, Announcements) {
  // When several actions are given, add wins over delete and delete over update. With an action
  // the range is printed from its parsed numbers, so "007:+9" becomes 7-9, "3:3" becomes the
  // single partition 3, and "5:3" stays in that order. Without an action the text is repeated as
  // typed, as "+2" shows. A missing device or an empty name is still announced with status 0.
  check({
      {"no action", {"/dev/sda"}, "partx: /dev/sda reading partition table (range: all)\n", "", 0},
      {"add", {"-a", "/dev/sda"}, "partx: /dev/sda adding all partitions\n", "", 0},
      {"delete one", {"-d", "-n", "2", "/dev/sda"}, "partx: /dev/sda deleting partition 2\n", "", 0},
      {"update range", {"-u", "-n", "1:3", "/dev/sda"}, "partx: /dev/sda updating partitions 1-3\n", "", 0},
      {"long options",
       {"--update", "--nr=1:3", "/dev/sda"},
       "partx: /dev/sda updating partitions 1-3\n",
       "",
       0},
      {"joined short value", {"--delete", "-n2", "d"}, "partx: d deleting partition 2\n", "", 0},
      {"separate long value", {"--add", "--nr", "4", "d"}, "partx: d adding partition 4\n", "", 0},
      {"equal ends", {"-a", "-n", "3:3", "d"}, "partx: d adding partition 3\n", "", 0},
      {"reversed ends", {"-a", "-n", "5:3", "d"}, "partx: d adding partitions 5-3\n", "", 0},
      {"zero", {"-a", "-n", "0", "d"}, "partx: d adding partition 0\n", "", 0},
      {"numbers as typed are normalised",
       {"-a", "-n", "007:+9", "d"},
       "partx: d adding partitions 7-9\n",
       "",
       0},
      {"largest", {"-a", "-n", "4294967295", "d"}, "partx: d adding partition 4294967295\n", "", 0},
      {"request shown as typed",
       {"-n", "1:3", "/dev/sda"},
       "partx: /dev/sda reading partition table (range: 1:3)\n",
       "",
       0},
      {"request with plus",
       {"-n", "+2", "/dev/sda"},
       "partx: /dev/sda reading partition table (range: +2)\n",
       "",
       0},
      {"add wins", {"-a", "-d", "-u", "-n", "4", "disk.img"}, "partx: disk.img adding partition 4\n", "", 0},
      {"delete before update", {"-u", "-d", "disk.img"}, "partx: disk.img deleting all partitions\n", "", 0},
      {"empty operand", {""}, "partx:  reading partition table (range: all)\n", "", 0},
      {"missing device is announced",
       {"-a", "nosuchdisk"},
       "partx: nosuchdisk adding all partitions\n",
       "",
       0},
  });
}

TEST(Partx, Help) {
  fenko::testing::expect_help("qzpartx",
                              "Tell the kernel about the presence and numbering of on-disk partitions\n\n"
                              "Usage: qzpartx [OPTIONS] [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device\n\n"
                              "Options:\n"
                              "  -a, --add      Add specified partitions\n"
                              "  -d, --delete   Delete specified partitions\n"
                              "  -u, --update   Update specified partitions\n"
                              "  -n, --nr <NR>  Specify the range of partitions (e.g., \"1:3\")\n"
                              "  -v, --verbose  Verbose output\n"
                              "  -h, --help     Print help\n");
}

// Bad ranges and a missing operand are reported by partx itself with status 1 and an exact
// message. Mistakes in the options are checked apart from these, as usage errors.
TEST(Partx, Failures) {
  std::vector<Case> cases;
  // Each end must be a plain decimal number of at most 32 bits with one optional plus sign.
  // 4294967296 is 2^32, one above the largest value accepted earlier. Blanks are not trimmed, and
  // neither end may be left out.
  for (std::string nr : {"1:2:3", "1:", ":3", "a", "4294967296", "-1", "", " 1", "1 ", "0x1", "++1"}) {
    // The "--nr=" form keeps "-1" from being taken for an option and lets an empty value through.
    cases.push_back({"range '" + nr + "'",
                     {"-a", "--nr=" + nr, "/dev/sda"},
                     "",
                     "partx: invalid partition range: " + nr + "\n",
                     1});
    // The same text again with no action: the range is checked even though it would only be
    // echoed.
    cases.push_back({"range '" + nr + "' without action",
                     {"--nr=" + nr, "/dev/sda"},
                     "",
                     "partx: invalid partition range: " + nr + "\n",
                     1});
  }
  cases.push_back({"no operand", {}, "", "partx: no device specified\n", 1});
  // Both faults are present here, and only the missing device is reported, which fixes the order
  // of the two checks.
  cases.push_back(
      {"no operand comes before the range", {"-a", "-n", "x"}, "", "partx: no device specified\n", 1});
  check(cases);

  // The first list spells out its type because the element type of the braced range is deduced
  // from it; the bare lists after it could not supply one.
  for (std::vector<std::string> args : {std::vector<std::string>{"a", "b"},
                                        {"-x", "a"},
                                        {"-n"},
                                        {"-a", "-a", "d"},
                                        {"--version"},
                                        {"-V", "d"}}) {
    // No list here is empty, so its first element can serve as the label.
    SCOPED_TRACE(args[0]);
    RunOptions o;
    o.args = args;
    RunResult r = fenko::testing::run("qzpartx", o);
    fenko::testing::expect_usage_error(r);
  }
}

// Only a block device gets wording of its own. Files, directories, character devices and paths
// that do not exist share one text, and a missing path does not change the status.
TEST(Partx, VerboseKindOfPath) {
  TempDir dir;
  dir.write("file.img", "x");
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  // Run inside the temporary directory, so that the relative names are found and appear in the
  // messages without a random path.
  check(
      {
          {"regular file",
           {"-v", "file.img"},
           "partx: file.img reading partition table (range: all)\npartx: file.img is a regular file or "
           "unknown\n",
           "",
           0},
          {"directory",
           {"-a", "-v", "sub"},
           "partx: sub adding all partitions\npartx: sub is a regular file or unknown\n",
           "",
           0},
          {"character device",
           {"--verbose", "/dev/null"},
           "partx: /dev/null reading partition table (range: all)\npartx: /dev/null is a regular file or "
           "unknown\n",
           "",
           0},
          {"missing path",
           {"-v", "/no/such/path"},
           "partx: /no/such/path reading partition table (range: all)\n"
           "partx: /no/such/path is a regular file or unknown\n",
           "",
           0},
      },
      dir.path());
}

}  // namespace
