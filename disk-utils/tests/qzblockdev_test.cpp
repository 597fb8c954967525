// blockdev: fixed answers, announcements in a fixed order, and the device size
// from fake size attributes under /sys in a private mount namespace.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "block_fixture.hpp"
#include "fenko/testing.hpp"

namespace {
using fenko::testing::Case;
using fenko::testing::expect_cases;
using fenko::testing::RunOptions;

// Apart from --getsize64, the options need nothing from the device, so made-up paths work: the
// sector and block sizes are the constants 512 and 4096, and the other three only print a line.
TEST(Blockdev, AnswersAndAnnouncements) {
  // Output follows a fixed order and not that of the command line: the two sizes, then read-ahead,
  // flush and re-read. A missing device is found before anything is printed, so "--getbsz
  // --rereadpt" gives no 4096. A size that cannot be found comes later and leaves earlier output
  // in place, hence the 512 for "/". Paths such as "/" and "/dev/.." have no last component to
  // look up.
  const std::vector<Case> cases = {
      {"fixed sizes need no device", {"--getss", "--getbsz", "/nonexistent/sda"}, "512\n4096\n", "", 0},
      {"output order is fixed",
       {"--rereadpt", "--flushbufs", "--setra", "7", "--getbsz", "--getss", "/dev/x"},
       "512\n4096\nblockdev: /dev/x: setting read-ahead to 7\nblockdev: /dev/x: flushing buffers\n"
       "blockdev: /dev/x: re-reading partition table\n",
       "",
       0},
      {"read-ahead zero", {"--setra", "0", "/dev/x"}, "blockdev: /dev/x: setting read-ahead to 0\n", "", 0},
      {"read-ahead largest",
       {"--setra=+18446744073709551615", "dev"},
       "blockdev: dev: setting read-ahead to 18446744073709551615\n",
       "",
       0},
      {"device alone", {"/dev/x"}, "", "", 0},
      {"no device", {"--getss"}, "", "blockdev: no device specified\n", 1},
      {"no device, no option", {}, "", "blockdev: no device specified\n", 1},
      {"no device before any output", {"--getbsz", "--rereadpt"}, "", "blockdev: no device specified\n", 1},
      {"size of a path with no last component",
       {"--getss", "--getsize64", "/"},
       "512\n",
       "blockdev: /: cannot get device size\n",
       1},
      {"size of a path ending in ..",
       {"--getsize64", "/dev/.."},
       "",
       "blockdev: /dev/..: cannot get device size\n",
       1},
  };
  expect_cases("qzblockdev", cases);
}

TEST(Blockdev, UsageErrors) {
  // The read-ahead value must fit in 64 bits: 2^64 is refused, while 2^64 - 1 with a plus sign is
  // accepted above. A leading blank is refused here, although blanks around the number in a size
  // attribute are trimmed.
  fenko::testing::expect_usage_errors("qzblockdev", {
                                                        {"--setra", "x", "/dev/x"},
                                                        {"--setra", "-1", "/dev/x"},
                                                        {"--setra", "18446744073709551616", "/dev/x"},
                                                        {"--setra", " 1", "/dev/x"},
                                                        {"--setra"},
                                                        {"--getss", "--getss", "/dev/x"},
                                                        {"-g", "/dev/x"},
                                                        {"--version"},
                                                        {"/dev/x", "/dev/y"},
                                                        {"-V", "/dev/x"},
                                                    });
}

// Every option is long only.
TEST(Blockdev, Help) {
  // The brackets around DEVICE mean that the parser accepts a command line without it. The tool
  // then reports "no device specified" itself and exits with 1, so that case belongs with the
  // answers and not with the usage errors.
  fenko::testing::expect_help("qzblockdev",
                              "Call block device ioctls from the command line\n\n"
                              "Usage: qzblockdev [OPTIONS] [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device\n\n"
                              "Options:\n"
                              "      --getss          Get logical sector size\n"
                              "      --getbsz         Get block size\n"
                              "      --getsize64      Get device size in bytes\n"
                              "      --setra <SETRA>  Set read-ahead (sectors)\n"
                              "      --flushbufs      Flush buffers\n"
                              "      --rereadpt       Re-read partition table\n"
                              "  -h, --help           Print help\n");
}

// The size comes from fake /sys/block and /sys/class/block trees.
TEST(Blockdev, SizeFromSysAttributes) {
  skip_unless_root();
  // The tree that is tried first. Names that also appear in the second tree have a different value
  // there, so the result tells which file was used: sda gives 8 * 512 = 4096 from here, not 99 *
  // 512.
  const std::map<std::string, std::string> block = {
      {"sda/size", "8\n"},
      {"blanks/size", " \t 8 \n\n"},
      {"word/size", "eight\n"},
      {"wordfirst/size", "x8\n"},
      {"plus/size", "+8\n"},
      {"notutf8/size", "\xff\n"},
      {"huge/size", "18446744073709551615\n"},
      {"big/size", "36028797018963968\n"},
      {"empty/size", ""},
  };
  // Used when the first tree has no readable text for the name. sda1 is found only here and gives
  // 2048 * 512 = 1048576. The 8 for wordfirst must not be used, because its first file reads well
  // and merely holds no number. The first file of notutf8 is not valid text, so the 16 here counts
  // and gives 8192.
  const std::map<std::string, std::string> class_block = {
      {"sda/size", "99\n"},
      {"sda1/size", "2048\n"},
      {"wordfirst/size", "8\n"},
      {"notutf8/size", "16\n"},
  };
  // Only the last component of the path selects the attribute, so "/dev/disk/by-label/sda" is
  // looked up as sda without following a link. The product with 512 may need more than 64 bits:
  // 2^55 sectors print as 2^64, and 2^64 - 1 sectors as 2^73 - 512. When the size cannot be found
  // the run stops there, so the 512 already printed stays but the flush line does not appear.
  const std::vector<Case> cases = {
      {"disk", {"--getsize64", "/dev/sda"}, "4096\n", "", 0},
      {"slashes and dots", {"--getsize64", "/dev//./sda/"}, "4096\n", "", 0},
      {"bare name", {"--getsize64", "sda"}, "4096\n", "", 0},
      {"link names are not resolved", {"--getsize64", "/dev/disk/by-label/sda"}, "4096\n", "", 0},
      {"partition only under class/block", {"--getsize64", "/dev/sda1"}, "1048576\n", "", 0},
      {"blanks around the number", {"--getsize64", "/dev/blanks"}, "4096\n", "", 0},
      {"plus sign", {"--getsize64", "/dev/plus"}, "4096\n", "", 0},
      {"not UTF-8 falls back to class/block", {"--getsize64", "/dev/notutf8"}, "8192\n", "", 0},
      {"a word is no size",
       {"--getsize64", "/dev/word"},
       "",
       "blockdev: /dev/word: cannot get device size\n",
       1},
      {"a readable first file is final",
       {"--getsize64", "/dev/wordfirst"},
       "",
       "blockdev: /dev/wordfirst: cannot get device size\n",
       1},
      {"empty file", {"--getsize64", "/dev/empty"}, "", "blockdev: /dev/empty: cannot get device size\n", 1},
      {"no size file anywhere",
       {"--getss", "--getsize64", "--flushbufs", "/tmp/image.img"},
       "512\n",
       "blockdev: /tmp/image.img: cannot get device size\n",
       1},
      {"largest count", {"--getsize64", "/dev/huge"}, "9444732965739290426880\n", "", 0},
      {"count times 512 past 64 bits", {"--getsize64", "/dev/big"}, "18446744073709551616\n", "", 0},
      {"every step in order",
       {"--rereadpt", "--getsize64", "--setra", "256", "--getss", "--flushbufs", "--getbsz", "/dev/sda1"},
       "512\n4096\n1048576\nblockdev: /dev/sda1: setting read-ahead to 256\n"
       "blockdev: /dev/sda1: flushing buffers\nblockdev: /dev/sda1: re-reading partition table\n",
       "",
       0},
  };
  RunOptions o;
  // Both trees serve all the cases together, so a name added for one case must not change the
  // answer of another.
  o.trees["/sys/block"] = block;
  o.trees["/sys/class/block"] = class_block;
  expect_cases("qzblockdev", cases, o);
}

}  // namespace
