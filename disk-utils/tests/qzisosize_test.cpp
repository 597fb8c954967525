// isosize end to end on image files holding a primary volume descriptor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "iso_fixture.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

using iso_fixture::Descriptor;
using iso_fixture::make_iso;

using fenko::testing::Case;

// Runs the cases with cwd as working directory, so that operands can be bare file names and the
// expected messages need no temporary path.
void check(const std::vector<Case>& cases, const std::string& cwd) {
  RunOptions o;
  o.cwd = cwd;
  fenko::testing::expect_cases("qzisosize", cases, o);
}

TEST(Isosize, Lines) {
  TempDir dir;
  // The defaults describe 1000 sectors of 2048 bytes, hence the 2048000 expected for a.iso below.
  make_iso(dir.file("a.iso"), {});
  // 10 sectors of 512 bytes: -d 3 gives 10 / 3 = 3 and -d 11 gives 0, while the total stays at the
  // undivided 5120.
  make_iso(dir.file("count10.iso"), {.count = 10, .block = 512, .count_be = 10, .block_be = 512});
  make_iso(dir.file("zero.iso"), {.count = 0, .count_be = 0});
  // The two byte orders hold different values, so the result shows which was read: 7 * 2048 =
  // 14336 from the little-endian halves, 99 * 512 = 50688 from the others.
  make_iso(dir.file("disagree.iso"), {.count = 7, .block = 2048, .count_be = 99, .block_be = 512});
  // Largest values of the 32-bit count and the 16-bit block size. 4294967295 * 65535 =
  // 281470681677825 needs 64-bit arithmetic.
  make_iso(dir.file("max.iso"), {.count = 0xFFFFFFFFu, .block = 0xFFFF});
  // Same descriptor as a.iso in a file of another size. The answer remains 2048000, because it
  // comes from the descriptor and not from the file length.
  make_iso(dir.file("long.iso"), {}, 1048576);
  std::vector<Case> cases = {
      {"bare total", {"a.iso"}, "2048000\n", "", 0},
      {"human", {"-x", "a.iso"}, "sector count: 1000, sector size: 2048, total: 2048000 bytes\n", "", 0},
      {"human divided",
       {"-x", "-d", "4", "a.iso"},
       "sector count: 250, sector size: 2048, total: 2048000 bytes\n",
       "",
       0},
      {"long options",
       {"--human", "--divisor=4", "a.iso"},
       "sector count: 250, sector size: 2048, total: 2048000 bytes\n",
       "",
       0},
      {"divisor alone has no effect", {"-d", "4", "a.iso"}, "2048000\n", "", 0},
      {"rounded down",
       {"-x", "-d", "3", "count10.iso"},
       "sector count: 3, sector size: 512, total: 5120 bytes\n",
       "",
       0},
      {"divisor above the count",
       {"-x", "-d", "11", "count10.iso"},
       "sector count: 0, sector size: 512, total: 5120 bytes\n",
       "",
       0},
      {"divisor 0 means undivided",
       {"-x", "-d", "0", "count10.iso"},
       "sector count: 10, sector size: 512, total: 5120 bytes\n",
       "",
       0},
      {"count 0", {"zero.iso"}, "0\n", "", 0},
      {"little-endian halves only",
       {"-x", "disagree.iso"},
       "sector count: 7, sector size: 2048, total: 14336 bytes\n",
       "",
       0},
      {"largest product", {"max.iso"}, "281470681677825\n", "", 0},
      {"longer image", {"long.iso"}, "2048000\n", "", 0},
      {"several in order", {"zero.iso", "a.iso"}, "0\n2048000\n", "", 0},
  };
  check(cases, dir.path());
}

TEST(Isosize, Help) {
  fenko::testing::expect_help("qzisosize",
                              "Output the length of an ISO-9660 filesystem\n\n"
                              "Usage: qzisosize [OPTIONS] [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  ISO image file(s)\n\n"
                              "Options:\n"
                              "  -x, --human              Display in human-readable format\n"
                              "  -d, --divisor <DIVISOR>  Divide sector count by this number [default: 1]\n"
                              "  -h, --help               Print help\n");
}

TEST(Isosize, Failures) {
  TempDir dir;
  make_iso(dir.file("a.iso"), {});
  // This image and the next three each change one thing from a.iso, so a refusal can be traced to
  // the type, the identifier or the length.
  make_iso(dir.file("supplementary.iso"), {.type = 2});
  make_iso(dir.file("terminator.iso"), {.type = 255});
  // ISO 9660 uses the identifier CD001; here the last character alone differs.
  make_iso(dir.file("badid.iso"), {.id = "CD002"});
  // The descriptor fills sector 16, bytes 32768 to 34815, so a file must have 34816 bytes to hold
  // all of it. This one lacks the last.
  make_iso(dir.file("short.iso"), {}, 34815);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);  // no writer: never waited for
  fenko::testing::make_sparse(dir.file("empty"), 0);
  const std::string msg = ": unable to read ISO 9660 volume descriptor\n";
  // A bad operand does not stop the run: the images after it are still printed, and the exit
  // status is 1 even when the last operand was read.
  std::vector<Case> cases = {
      {"no operand", {}, "", "isosize: no ISO file specified\n", 1},
      {"no operand, human", {"-x"}, "", "isosize: no ISO file specified\n", 1},
      {"supplementary descriptor", {"supplementary.iso"}, "", "isosize: supplementary.iso" + msg, 1},
      {"set terminator", {"terminator.iso"}, "", "isosize: terminator.iso" + msg, 1},
      {"other identifier", {"badid.iso"}, "", "isosize: badid.iso" + msg, 1},
      {"one byte short", {"short.iso"}, "", "isosize: short.iso" + msg, 1},
      {"empty", {"empty"}, "", "isosize: empty" + msg, 1},
      {"directory", {"."}, "", "isosize: ." + msg, 1},
      {"fifo, then an image", {"fifo", "a.iso"}, "2048000\n", "isosize: fifo" + msg, 1},
      {"first missing, second read", {"nosuch", "a.iso"}, "2048000\n", "isosize: nosuch" + msg, 1},
      {"first read, second missing",
       {"a.iso", "nosuch", "a.iso"},
       "2048000\n2048000\n",
       "isosize: nosuch" + msg,
       1},
  };
  check(cases, dir.path());
  // A divisor that is no number, a negative one, a missing value, an unknown option and a repeated
  // option are all rejected as usage errors, unlike the failures above with their own messages.
  for (std::vector<std::string> args : {std::vector<std::string>{"-d", "x", "a.iso"},
                                        {"-d", "-1", "a.iso"},
                                        {"-d"},
                                        {"-q", "a.iso"},
                                        {"-d", "1", "-d", "2", "a.iso"}}) {
    // The modulo keeps the index in range for the one-element list: 1 % 1 is 0, so the trace shows
    // -d twice instead of reading past the end.
    SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    RunResult r = fenko::testing::run("qzisosize", o);
    fenko::testing::expect_usage_error(r);
  }
}

}  // namespace
