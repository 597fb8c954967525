// blkzone: the existence check, the announcements, and "report" against fake
// queue/zoned attributes under /sys/block in a private mount namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "block_fixture.hpp"
#include "fenko/testing.hpp"

namespace {
using fenko::testing::Case;
using fenko::testing::expect_cases;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::with_path;

// An existing path is enough for reset, open, close and finish: an empty regular file and even a
// directory are accepted, and the command only prints what it would do. Only report goes on to ask
// whether the device is zoned, so for a missing path it gives the same error as the others, and
// for the regular file a different one.
TEST(Blkzone, Announcements) {
  TempDir tmp;
  tmp.write("disk", "");
  // Offsets are printed in upper-case hex, padded to at least eight digits: 43981 becomes
  // 0x0000ABCD, while 2^32 needs nine digits and becomes 0x100000000. The width is a minimum, so
  // the largest offset shows all sixteen. A count given to open is accepted but not printed.
  const std::vector<Case> cases = {
      {"reset on a regular file",
       {"reset", "@/disk"},
       "blkzone reset: device=@/disk offset=0x00000000\n",
       "",
       0},
      {"finish verbose",
       {"finish", "-o", "4096", "-v", "@/disk"},
       "blkzone finish: device=@/disk offset=0x00001000\n  ioctl would be issued to @/disk\n",
       "",
       0},
      {"open ignores the count",
       {"open", "-c", "5", "@/disk"},
       "blkzone open: device=@/disk offset=0x00000000\n",
       "",
       0},
      {"close at 2^32",
       {"close", "--offset=4294967296", "@/disk"},
       "blkzone close: device=@/disk offset=0x100000000\n",
       "",
       0},
      {"options first, largest offset",
       {"-o", "18446744073709551615", "--verbose", "reset", "@/disk"},
       "blkzone reset: device=@/disk offset=0xFFFFFFFFFFFFFFFF\n  ioctl would be issued to @/disk\n",
       "",
       0},
      {"hex digits in upper case",
       {"open", "@/disk", "-o", "43981"},
       "blkzone open: device=@/disk offset=0x0000ABCD\n",
       "",
       0},
      {"a directory passes", {"close", "@"}, "blkzone close: device=@ offset=0x00000000\n", "", 0},
      {"a link is followed",
       {"finish", "@/link"},
       "blkzone finish: device=@/link offset=0x00000000\n",
       "",
       0},
      {"missing path", {"reset", "@/missing"}, "", "blkzone: @/missing: No such file or directory\n", 1},
      {"dangling link", {"open", "@/dangling"}, "", "blkzone: @/dangling: No such file or directory\n", 1},
      {"missing path, report",
       {"report", "-c", "3", "@/missing"},
       "",
       "blkzone: @/missing: No such file or directory\n",
       1},
      {"report on a regular file",
       {"report", "@/disk"},
       "",
       "blkzone: @/disk: not a zoned block device\n",
       1},
  };
  // The links must exist before the commands run. "link" leads to the file written above, while
  // "dangling" names a target that is not created, so it is reported as missing although the link
  // itself is there.
  ASSERT_EQ(::symlink((tmp.path() + "/disk").c_str(), (tmp.path() + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp.path() + "/nothing").c_str(), (tmp.path() + "/dangling").c_str()), 0);
  expect_cases("qzblkzone", with_path(cases, tmp.path()));
}

// A path that cannot be reached for lack of permission gives the same message as one that does not
// exist, even though the file is there.
TEST(Blkzone, UnsearchableDirectoryIsMissing) {
  skip_unless_root();
  TempDir tmp;
  // The top directory must be searchable by other users, so that the lookup fails at "closed" and
  // not before it.
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(tmp.file("closed").c_str(), 0700), 0);
  tmp.write("closed/disk", "");
  RunOptions o;
  // Root may search a directory of mode 0700 owned by anyone, so the command has to run without
  // those privileges for the mode to matter.
  o.drop_privileges = true;
  expect_cases("qzblkzone",
               with_path(std::vector<Case>{{"no search permission",
                                            {"reset", "@/closed/disk"},
                                            "",
                                            "blkzone: @/closed/disk: No such file or directory\n",
                                            1}},
                         tmp.path()),
               o);
}

// The device path only has to exist. Whether it counts as zoned depends on its last component,
// looked up as queue/zoned under /sys/block.
TEST(Blkzone, ReportReadsTheZonedAttribute) {
  skip_unless_root();
  TempDir tmp;
  // These are plain empty files that let each path pass the existence check, so that a refusal
  // comes from the attribute. "missing" refers to its attribute, not to its path.
  for (const char* name : {"zdisk", "zdisk1", "aware", "plain", "capital", "missing", "spaced"})
    tmp.write(name, "");
  ASSERT_EQ(::mkdir(tmp.file("nvme0n1").c_str(), 0755), 0);  // a trailing "/" needs a directory
  RunOptions o;
  // Some entries are there to catch a wrong lookup. "queue/zoned" at the top is what "/" would
  // find if its empty name were joined into the path, and it says host-managed, yet "/" must be
  // refused. zdisk1 sits only below zdisk, as partitions do, so it has no queue of its own.
  // "missing/queue/" gives a queue directory without the attribute.
  o.trees["/sys/block"] = {
      {"zdisk/queue/zoned", "host-managed\n"},
      {"zdisk/zdisk1/size", "8\n"},
      {"aware/queue/zoned", "host-aware"},
      {"plain/queue/zoned", "none\n"},
      {"capital/queue/zoned", "Host-managed\n"},
      {"spaced/queue/zoned", "\t host-aware \n"},
      {"missing/queue/", ""},
      {"queue/zoned", "host-managed\n"},
      {"nvme0n1/queue/zoned", "host-managed\n"},
  };
  // After trimming, only host-managed and host-aware are accepted here, in lower case; "none" and
  // "Host-managed" are refused. "@//nvme0n1/" is looked up as nvme0n1 but printed as it was given.
  // A count is printed whenever it was given, so 0 still gets its line. The last case shows that
  // reset succeeds on a disk whose attribute says "none".
  const std::vector<Case> cases = {
      {"host-managed", {"report", "@/zdisk"}, "blkzone report: device=@/zdisk offset=0x00000000\n", "", 0},
      {"host-aware, count and offset",
       {"report", "-c", "12", "-o", "4096", "@/aware"},
       "blkzone report: device=@/aware offset=0x00001000\n  count: 12\n",
       "",
       0},
      {"count zero",
       {"report", "--count", "0", "@/zdisk"},
       "blkzone report: device=@/zdisk offset=0x00000000\n  count: 0\n",
       "",
       0},
      {"verbose adds nothing to report",
       {"report", "-v", "@/zdisk"},
       "blkzone report: device=@/zdisk offset=0x00000000\n",
       "",
       0},
      {"trimmed attribute",
       {"report", "@/spaced"},
       "blkzone report: device=@/spaced offset=0x00000000\n",
       "",
       0},
      {"sysfs name of a path with slashes",
       {"report", "@//nvme0n1/"},
       "blkzone report: device=@//nvme0n1/ offset=0x00000000\n",
       "",
       0},
      {"none", {"report", "@/plain"}, "", "blkzone: @/plain: not a zoned block device\n", 1},
      {"case matters", {"report", "@/capital"}, "", "blkzone: @/capital: not a zoned block device\n", 1},
      {"no attribute", {"report", "@/missing"}, "", "blkzone: @/missing: not a zoned block device\n", 1},
      {"partition of a zoned disk",
       {"report", "@/zdisk1"},
       "",
       "blkzone: @/zdisk1: not a zoned block device\n",
       1},
      {"no last component", {"report", "/"}, "", "blkzone: /: not a zoned block device\n", 1},
      {"other commands do not look",
       {"reset", "@/plain"},
       "blkzone reset: device=@/plain offset=0x00000000\n",
       "",
       0},
  };
  expect_cases("qzblkzone", with_path(cases, tmp.path()), o);
}

TEST(Blkzone, UsageErrors) {
  TempDir tmp;
  // The file exists, so a failure in the lists below that name it comes from the command line and
  // not from the existence check.
  tmp.write("disk", "");
  // Command words must match exactly, so neither a capital letter nor a shortened "rep" is taken.
  // A negative count is refused even for reset, and 2^64 is one past the largest offset accepted.
  const std::vector<std::vector<std::string>> lists = {
      {"Report", "@/disk"},
      {"rep", "@/disk"},
      {"report"},
      {},
      {"reset", "@/disk", "x"},
      {"reset", "-o", "x", "@/disk"},
      {"reset", "-c", "-1", "@/disk"},
      {"reset", "-v", "-v", "@/disk"},
      {"reset", "-o", "18446744073709551616", "@/disk"},
      {"reset", "--version", "@/disk"},
  };
  fenko::testing::expect_usage_errors("qzblkzone", with_path(lists, tmp.path()));
}

// The five command words, in order, in the help and in the usage error.
TEST(Blkzone, CommandWordsInHelpAndUsageError) {
  fenko::testing::expect_help(
      "qzblkzone",
      "Run zone command on a device\n\n"
      "Usage: qzblkzone [OPTIONS] <COMMAND> <DEVICE>\n\n"
      "Arguments:\n"
      "  <COMMAND>  Zone command: report, reset, open, close, finish [possible values: report, reset, "
      "open, close, finish]\n"
      "  <DEVICE>   Block device\n\n"
      "Options:\n"
      "  -o, --offset <OFFSET>  Start zone LBA [default: 0]\n"
      "  -c, --count <COUNT>    Maximum number of zones\n"
      "  -v, --verbose          Verbose output\n"
      "  -h, --help             Print help\n");
  // /dev/null exists, so the bad command word is the only fault. Usage errors exit with 2, while a
  // failure on the device path exits with 1.
  expect_cases("qzblkzone", {{"capital letter",
                              {"Report", "/dev/null"},
                              "",
                              "error: invalid value 'Report' for '<COMMAND>'\n"
                              "  [possible values: report, reset, open, close, finish]\n\n"
                              "Usage: qzblkzone [OPTIONS] <COMMAND> <DEVICE>\n\n"
                              "For more information, try '--help'.\n",
                              2}});
}

}  // namespace
