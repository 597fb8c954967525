// End-to-end tests of qzzramctl. Nearly everything runs against fake
// /sys/block and /sys/class/block trees in a private mount namespace; the
// attributes that a run writes are symbolic links to files of a temporary
// directory, read back afterwards. The test on a real zram device is in the
// device test file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using Tree = std::map<std::string, std::string>;

// Laid out like line(): NAME in 12 columns, DISKSIZE right-aligned in 12, ALGORITHM in 16 with its
// trailing blanks. It is printed only when there is at least one device to list.
constexpr std::string_view kHeader = "NAME             DISKSIZE ALGORITHM       \n";
// check_writes sets up and reads back all of these for each case, so a write to an attribute that
// a case does not mention is noticed too.
const std::vector<std::string> kWritable = {"disksize", "comp_algorithm", "max_comp_streams", "reset"};
// What a real file holds when nothing was written to it.
constexpr std::string_view kUntouched = "-";

// Both helpers count bytes and never shorten a text. Expected lines with characters outside ASCII
// therefore get their blanks by hand, because the program pads by characters.
std::string pad_right(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
std::string pad_left(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}
// One listing line: name in 12 columns, size right-aligned in 12, algorithm in 16.
std::string line(const std::string& name, const std::string& size, const std::string& algorithm) {
  return pad_right(name, 12) + " " + pad_left(size, 12) + " " + pad_right(algorithm, 16) + "\n";
}

// Runs the program on two fake trees: /sys/class/block supplies the names for the listing,
// /sys/block the attributes. In a tree, a key ending in a slash is an empty directory, and a value
// starting with "->" is a symbolic link to the path after it; other values are file contents.
RunResult zramctl(std::vector<std::string> args, const Tree& sys_block, const Tree& class_block,
                  bool drop_privileges = false, bool stdout_reader_gone = false) {
  RunOptions options;
  options.args = std::move(args);
  options.stdout_reader_gone = stdout_reader_gone;
  options.trees["/sys/block"] = sys_block;
  options.trees["/sys/class/block"] = class_block;
  options.drop_privileges = drop_privileges;
  return fenko::testing::run("qzzramctl", options);
}

// Real files standing in for one device's writable attributes: each starts
// as kUntouched (or the given content) and is linked into the fake tree.
struct Attributes {
  TempDir dir;

  // For zram0 and disksize this writes the file zram0.disksize in the temporary directory and puts
  // a link to it at zram0/disksize in the tree. It has to be called before the run that uses the
  // tree.
  void add(Tree& sys_block, const std::string& device, const std::string& attribute,
           std::string_view content = kUntouched) {
    const std::string file = dir.write(device + "." + attribute, content);
    sys_block[device + "/" + attribute] = "->" + file;
  }
  // Reads the real file directly, as the fake tree exists just for the run.
  std::string content(const std::string& device, const std::string& attribute) const {
    return fenko::testing::read_bytes(dir.file(device + "." + attribute));
  }
};

// Describes one run on zram0 and what it leaves behind. An attribute that is in neither "missing"
// nor "written" must still hold kUntouched afterwards, so leaving one out of "written" is itself a
// check.
struct WriteCase {
  std::string name;
  std::vector<std::string> args;
  std::set<std::string> missing;               // attributes of zram0 that do not exist
  std::map<std::string, std::string> written;  // attribute -> content afterwards
  std::string err;
  int status;
};

void check_writes(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name + " " + ::testing::PrintToString(c.args));
    // Fresh files for each case, so nothing written by one case can be seen by the next.
    Attributes attrs;
    Tree sys_block = {{"zram0/", ""}};
    // A missing attribute gets no link, so opening it fails with "No such file or directory". That
    // is how the cases make one chosen step fail.
    for (const std::string& a : kWritable)
      if (!c.missing.contains(a)) attrs.add(sys_block, "zram0", a);
    RunResult res = zramctl(c.args, sys_block, {{"zram0/", ""}});
    fenko::testing::expect_result(res, "", c.err, c.status);
    for (const std::string& a : kWritable) {
      if (c.missing.contains(a)) continue;
      SCOPED_TRACE(a);
      auto it = c.written.find(a);
      // Writes do not truncate, so the comparison works because kUntouched is a single byte: any
      // text of one byte or more covers it completely, as the "1" of a reset does. A longer
      // starting content would leave its tail behind.
      EXPECT_EQ(attrs.content("zram0", a), it == c.written.end() ? std::string(kUntouched) : it->second);
    }
  }
}

TEST(Zramctl, SizeTexts) {
  std::vector<WriteCase> cases;
  // Blanks around the number and a leading plus are accepted, and units are powers of 1024.
  // 17179869183G is the largest value in G that fits 64 bits: 17179869183 times 1073741824 is
  // 18446744072635809792. One G more would be exactly 2 to the power 64 and is in the invalid list
  // below.
  for (const auto& [text, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"1G", "1073741824"},
           {"1g", "1073741824"},
           {" 1g ", "1073741824"},
           {"\t256M\n", "268435456"},
           {"512", "512"},
           {"0", "0"},
           {"+2k", "2048"},
           {"4K", "4096"},
           {"1T", "1099511627776"},
           {"17179869183G", "18446744072635809792"},
           {"18446744073709551615", "18446744073709551615"},
       })
    cases.push_back({"valid", {"-s", text, "/dev/zram0"}, {}, {{"disksize", bytes}}, "", 0});
  // The text is attached with "--size=" so that "-1K" is not taken for an option. The message
  // repeats it as given, blanks included. An algorithm and a stream count are given too and all
  // attributes must stay untouched, so the size has to be checked before the first write. The last
  // text uses a full-width digit, which does not count as a number.
  for (const std::string text : {"1GB", "1.5G", "1 G", "1KB", "-1K", "K", "", "  ", "1B", "1P", "0x10", "1e3",
                                 "17179869184G", "18446744073709551616", "++1", "１G"})
    cases.push_back({"invalid",
                     {"--size=" + text, "-a", "zstd", "-t", "4", "/dev/zram0"},
                     {},
                     {},
                     "zramctl: invalid size: " + text + "\n",
                     1});
  check_writes(cases);
}

TEST(Zramctl, SettingsAreWrittenAlgorithmFirstAndStopAtTheFirstFailure) {
  const std::vector<std::string> all = {"-s", "1G", "-a", "zstd", "-t", "4", "/dev/zram0"};
  // The write order is algorithm, disk size, streams, whatever the order of the options. A failure
  // ends the run with status 1, and what was written before stays; nothing is rolled back. The
  // message for the disk size names no attribute, the other two do. "/", "." and "/dev/.." have no
  // usable last component: a size then gives "bad device name", while an algorithm or stream count
  // gives "No such file or directory". With both, the algorithm is reported because it comes
  // first.
  check_writes({
      {"all three",
       all,
       {},
       {{"disksize", "1073741824"}, {"comp_algorithm", "zstd"}, {"max_comp_streams", "4"}},
       "",
       0},
      {"algorithm fails: nothing else is written",
       all,
       {"comp_algorithm"},
       {},
       "zramctl: /dev/zram0: algorithm: No such file or directory (os error 2)\n",
       1},
      {"disk size fails: the algorithm stays, no streams",
       all,
       {"disksize"},
       {{"comp_algorithm", "zstd"}},
       "zramctl: /dev/zram0: No such file or directory (os error 2)\n",
       1},
      {"streams fail: algorithm and disk size stay",
       all,
       {"max_comp_streams"},
       {{"disksize", "1073741824"}, {"comp_algorithm", "zstd"}},
       "zramctl: /dev/zram0: streams: No such file or directory (os error 2)\n",
       1},
      {"device alone writes nothing", {"/dev/zram0"}, {}, {}, "", 0},
      {"list flag with a device", {"-l", "-s", "4K", "zram0"}, {}, {{"disksize", "4096"}}, "", 0},
      {"algorithm as given", {"--algorithm", "lz4 ", "/dev/zram0"}, {}, {{"comp_algorithm", "lz4 "}}, "", 0},
      {"streams only", {"--streams", "0", "/dev/zram0"}, {}, {{"max_comp_streams", "0"}}, "", 0},
      {"largest stream count",
       {"-t", "4294967295", "/dev/zram0"},
       {},
       {{"max_comp_streams", "4294967295"}},
       "",
       0},
      {"size without a device name", {"-s", "1G", "/"}, {}, {}, "zramctl: /: bad device name\n", 1},
      {"algorithm without a device name",
       {"-a", "zstd", "/"},
       {},
       {},
       "zramctl: /: algorithm: No such file or directory (os error 2)\n",
       1},
      {"size and algorithm without a device name",
       {"-s", "1G", "-a", "zstd", "."},
       {},
       {},
       "zramctl: .: algorithm: No such file or directory (os error 2)\n",
       1},
      {"streams without a device name",
       {"-t", "2", "/dev/.."},
       {},
       {},
       "zramctl: /dev/..: streams: No such file or directory (os error 2)\n",
       1},
  });
}

TEST(Zramctl, WritesLandInOrderOnTheSameFile) {
  // All three attributes lead to one file. Each write starts at its first byte
  // and nothing truncates it, so what is left shows the order of the writes:
  // "zstd", then "1073741824" over it, then "4" over that.
  TempDir dir;
  const std::string shared = dir.write("shared", "");
  Tree sys_block = {{"zram0/disksize", "->" + shared},
                    {"zram0/comp_algorithm", "->" + shared},
                    {"zram0/max_comp_streams", "->" + shared}};
  RunResult res = zramctl({"-t", "4", "-s", "1G", "-a", "zstd", "/dev/zram0"}, sys_block, {{"zram0/", ""}});
  fenko::testing::expect_result(res, "", "", 0);
  // Other orders would leave other texts: streams before the size would end as "1073741824", and
  // size, streams, algorithm as "zstd741824".
  EXPECT_EQ(fenko::testing::read_bytes(shared), "4073741824");
}

TEST(Zramctl, AttributesAreNeitherCreatedNorTruncated) {
  Attributes attrs;
  // The algorithm is a directory, while the stream count and reset do not exist at all. A program
  // that created missing files would succeed on the last two instead of failing.
  Tree sys_block = {{"zram0/", ""}, {"zram0/comp_algorithm/", ""}};
  attrs.add(sys_block, "zram0", "disksize", "XXXXXXXXXXXXXXXX");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  // The cases share one tree and run in order, but just the first can change the disk size file,
  // so its content can be checked once after the loop.
  for (const Case& c : std::vector<Case>{
           {{"-s", "4096", "/dev/zram0"}, "", 0},
           {{"-t", "3", "/dev/zram0"},
            "zramctl: /dev/zram0: streams: No such file or directory (os error 2)\n",
            1},
           {{"-r", "/dev/zram0"}, "zramctl: /dev/zram0: reset: No such file or directory (os error 2)\n", 1},
           {{"-a", "zstd", "/dev/zram0"},
            "zramctl: /dev/zram0: algorithm: Is a directory (os error 21)\n",
            1},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult res = zramctl(c.args, sys_block, {{"zram0/", ""}});
    fenko::testing::expect_result(res, "", c.err, c.status);
  }
  // The 4 bytes of "4096" replace the first 4 of the 16 X characters. The 12 left over show that
  // the file was not truncated on opening.
  EXPECT_EQ(attrs.content("zram0", "disksize"), "4096XXXXXXXXXXXX");
}

TEST(Zramctl, Reset) {
  // A reset writes "1" to the reset attribute and does nothing else. The other settings are not
  // even checked, so "-s bogus" passes here although it is an error elsewhere. Without a device
  // name the result is "No such file or directory", not the "bad device name" that a size gives.
  check_writes({
      {"reset", {"-r", "/dev/zram0"}, {}, {{"reset", "1"}}, "", 0},
      {"other settings are ignored",
       {"-r", "-s", "1G", "-a", "zstd", "-t", "4", "/dev/zram0"},
       {},
       {{"reset", "1"}},
       "",
       0},
      {"size not even read", {"--reset", "-s", "bogus", "zram0"}, {}, {{"reset", "1"}}, "", 0},
      {"reset missing",
       {"-r", "/dev/zram0"},
       {"reset"},
       {},
       "zramctl: /dev/zram0: reset: No such file or directory (os error 2)\n",
       1},
      {"no device name",
       {"-r", "/"},
       {},
       {},
       "zramctl: /: reset: No such file or directory (os error 2)\n",
       1},
  });
}

struct FindCase {
  std::string name;
  std::vector<std::string> args;
  Tree sys_block;
  std::string out;
  std::string err;
  int status;
};

TEST(Zramctl, FindAFreeDevice) {
  // zram2 is the first device with size 0; the other two are in use.
  const Tree sized = {
      {"zram0/disksize", "1073741824\n"}, {"zram1/disksize", "4096\n"}, {"zram2/disksize", "0\n"}};
  // The content is compared as text once the blanks around it are removed, so "00" and "+0" do not
  // count as free although they are zero as numbers. A missing attribute, a directory and bytes
  // that are not UTF-8 are passed over without a message. zram6 is the first match, so zram7 is
  // not reached.
  const Tree odd = {{"zram0/", ""},
                    {"zram1/disksize/", ""},
                    {"zram2/disksize", "\xff\n"},
                    {"zram3/disksize", "00\n"},
                    {"zram4/disksize", "+0\n"},
                    {"zram5/disksize", "zero\n"},
                    {"zram6/disksize", " \t0 \n"},
                    {"zram7/disksize", "0\n"}};
  const Tree none = {{"zram0/disksize", "4096\n"}, {"zram1/disksize", "1\n"}};
  const std::string not_found = "zramctl: no free zram device found\n";
  // Numbers from 0 to 255 are tried and gaps do not end the search, so zram255 is found on its
  // own. The search comes before the size is read: "-s bogus" gives "no free zram device" when all
  // are in use, and "invalid size" when one is free. In the second case no device path is printed.
  const std::vector<FindCase> cases = {
      {"first at size 0", {"-f"}, sized, "/dev/zram2\n", "", 0},
      {"unreadable and other contents passed over", {"--find"}, odd, "/dev/zram6\n", "", 0},
      {"up to zram255",
       {"-f"},
       {{"zram255/disksize", "0\n"}, {"zram256/disksize", "0\n"}},
       "/dev/zram255\n",
       "",
       0},
      {"not beyond zram255", {"-f"}, {{"zram256/disksize", "0\n"}}, "", not_found, 1},
      {"a name that is not zramN", {"-f"}, {{"zram00/disksize", "0\n"}}, "", not_found, 1},
      {"none free", {"-f"}, none, "", not_found, 1},
      {"no free device before an invalid size", {"-f", "-s", "bogus"}, none, "", not_found, 1},
      {"invalid size", {"-f", "-s", "bogus"}, sized, "", "zramctl: invalid size: bogus\n", 1},
      {"device operand ignored", {"-f", "/dev/zram0"}, sized, "/dev/zram2\n", "", 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The class tree has just zram0 in each case, yet zram2, zram6 and zram255 are found, so the
    // search depends on /sys/block alone.
    RunResult res = zramctl(c.args, c.sys_block, {{"zram0/", ""}});
    fenko::testing::expect_result(res, c.out, c.err, c.status);
  }
}

TEST(Zramctl, FindSetsOnlyTheSize) {
  Attributes attrs;
  Tree sys_block = {{"zram0/disksize", "4096\n"}, {"zram1/disksize", "1\n"}};
  // zram2 is the free device. zram0 gets the other attributes as well, because the first run names
  // it as its operand and must not touch it.
  attrs.add(sys_block, "zram2", "disksize", "0");
  for (const std::string a : {"comp_algorithm", "max_comp_streams", "reset"}) {
    attrs.add(sys_block, "zram0", a);
    attrs.add(sys_block, "zram2", a);
  }
  // Without -s the free device is reported and its size left at 0, so the next run finds the same
  // device again. The reset flag and the operand have no effect next to -f.
  RunResult res = zramctl({"-f", "-a", "zstd", "-t", "4", "-r", "/dev/zram0"}, sys_block, {});
  fenko::testing::expect_result(res, "/dev/zram2\n", "", 0);
  EXPECT_EQ(attrs.content("zram2", "disksize"), "0");

  // With -s the size is written, but the algorithm given alongside it is not.
  res = zramctl({"-f", "-s", "1G", "-a", "zstd"}, sys_block, {});
  fenko::testing::expect_result(res, "/dev/zram2\n", "", 0);
  EXPECT_EQ(attrs.content("zram2", "disksize"), "1073741824");
  for (const std::string a : {"comp_algorithm", "max_comp_streams", "reset"}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(attrs.content("zram0", a), kUntouched);
    EXPECT_EQ(attrs.content("zram2", a), kUntouched);
  }
}

// Standard output without a reader does not stop the set-up.
TEST(Zramctl, FindSetsUpTheDeviceWhenStandardOutputIsGone) {
  Attributes attrs;
  Tree sys_block = {{"zram0/disksize", "4096\n"}};
  attrs.add(sys_block, "zram1", "disksize", "0");
  // The two flags are drop_privileges, off, and stdout_reader_gone, on. Status 0 and an empty
  // standard error show that the lost output is not treated as a failure.
  RunResult res = zramctl({"-f", "-s", "1M"}, sys_block, {}, false, true);
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(attrs.content("zram1", "disksize"), "1048576");
}

TEST(Zramctl, FindReportsAFailedSizeWrite) {
  // Root is needed to start with, but the program itself runs without privileges, because root
  // could write to the file in spite of its mode.
  skip_unless_root();
  // Mode 0755 on the directory lets the unprivileged program reach the file, and 0444 on the file
  // lets it read the size but not write it. The device is thus found free and the write is what
  // fails.
  Attributes attrs;
  ::chmod(attrs.dir.path().c_str(), 0755);
  Tree sys_block;
  attrs.add(sys_block, "zram3", "disksize", "0\n");
  ::chmod(attrs.dir.file("zram3.disksize").c_str(), 0444);
  RunResult res = zramctl({"-f", "-s", "1M"}, sys_block, {}, /*drop_privileges=*/true);
  // Standard output must be empty: the path of a device whose size could not be set is not
  // printed.
  fenko::testing::expect_result(res, "", "zramctl: /dev/zram3: Permission denied (os error 13)\n", 1);
  EXPECT_EQ(attrs.content("zram3", "disksize"), "0\n");
}

struct ListCase {
  std::string name;
  std::vector<std::string> args;
  Tree sys_block;
  Tree class_block;
  std::string out;
};

// Standard error must be empty and the status 0 for each case, including those with attributes
// that cannot be read; the listing shows a fallback value for these.
void check_listing(const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name + " " + ::testing::PrintToString(c.args));
    RunResult res = zramctl(c.args, c.sys_block, c.class_block);
    fenko::testing::expect_result(res, c.out, "", 0);
  }
}

TEST(Zramctl, Listing) {
  // A name is listed when it starts with "zram", with or without a number after it; "zra" and
  // "xzram1" do not qualify.
  const Tree class_block = {{"zram0/", ""},  {"zram2/", ""},   {"zram10/", ""}, {"zram/", ""},
                            {"zramx/", ""},  {"vda/", ""},     {"loop0/", ""},  {"zra/", ""},
                            {"xzram1/", ""}, {"zram\xff/", ""}};
  // zram, and the name that is not UTF-8, have no attributes here, and zram2 has no algorithm.
  // These get the fallbacks "0" for the size and "lzo" for the algorithm.
  const Tree sys_block = {
      {"zram0/disksize", "4294967296\n"},  {"zram0/comp_algorithm", "lzo [lzo-rle] lz4 zstd\n"},
      {"zram10/disksize", "1610612736\n"}, {"zram10/comp_algorithm", "zstd\n"},
      {"zram2/disksize", "1048575\n"},     {"zramx/disksize", "0\n"},
      {"zramx/comp_algorithm", "[]\n"}};
  // Lines are sorted by name as bytes, so zram10 comes before zram2 and the name with the byte
  // 0xff is last. Sizes are cut down to whole units: 1610612736 is 1.5G and shows as 1G. A size
  // read as zero shows "0B", as for zramx, while a missing one shows "0". The line for zram0 is
  // written out in full, so it does not depend on the padding helpers.
  const std::string listing =
      std::string(kHeader) + line("/dev/zram", "0", "lzo") + "/dev/zram0             4G lzo-rle         \n" +
      line("/dev/zram10", "1G", "zstd") + line("/dev/zram2", "1023K", "lzo") + line("/dev/zramx", "0B", "") +
      // A name that is not UTF-8 is shown with the replacement character and
      // padded by characters, not bytes: ten characters, two blanks.
      "/dev/zram\uFFFD" + std::string(2, ' ') + " " + pad_left("0", 12) + " lzo             \n";
  const Tree no_zram = {{"vda/", ""}, {"loop0/", ""}};
  // Reset and settings without a device fall back to the listing instead of being an error. With
  // no zram device there is no output at all, not even the heading.
  check_listing({
      {"no option", {}, sys_block, class_block, listing},
      {"list", {"-l"}, sys_block, class_block, listing},
      {"reset without a device", {"-r"}, sys_block, class_block, listing},
      {"settings without a device", {"-s", "1G", "-a", "zstd", "-t", "2"}, sys_block, class_block, listing},
      {"no zram device", {}, sys_block, no_zram, ""},
      {"long values push the line",
       {},
       {{"zram123456789/disksize", "18446744073709551615\n"},
        {"zram123456789/comp_algorithm", "an-algorithm-name-of-length-30\n"}},
       {{"zram123456789/", ""}},
       std::string(kHeader) + "/dev/zram123456789 17179869183G an-algorithm-name-of-length-30\n"},
      // Characters that take two terminal columns still count as one each.
      {"wide characters are padded as characters",
       {},
       {{"zram\u6f22/disksize", "0\n"}, {"zram\u6f22/comp_algorithm", "[\u6f22\u5b57]\n"}},
       {{"zram\u6f22/", ""}},
       std::string(kHeader) + "/dev/zram\u6f22" + std::string(2, ' ') + " " + pad_left("0B", 12) + " " +
           "\u6f22\u5b57" + std::string(14, ' ') + "\n"},
  });
}

TEST(Zramctl, ListingWithoutTheClassDirectory) {
  RunOptions options;
  // Replaces all of /sys/class, so that the directory /sys/class/block is absent and not merely
  // empty. The zramctl helper cannot do this, as it puts a tree there on each run. The outcome is
  // the same as for no devices: no output and status 0.
  options.trees["/sys/class"] = {{"net/", ""}};
  RunResult res = fenko::testing::run("qzzramctl", options);
  fenko::testing::expect_result(res, "", "", 0);
}

TEST(Zramctl, ListedDiskSizes) {
  std::vector<ListCase> cases;
  const Tree class_block = {{"zram0/", ""}};
  // The largest unit that gives at least 1 is used and the rest is dropped, so 1048575 is 1023K
  // and not 1M. G is the last unit, which gives 17179869183G for the largest 64-bit number.
  // Content that is not a whole number from 0 to that limit shows a bare "0", which keeps it apart
  // from a real zero, "0B".
  for (const auto& [content, shown] : std::vector<std::pair<std::string, std::string>>{
           {"0\n", "0B"},
           {"1023\n", "1023B"},
           {"1024\n", "1K"},
           {"1048575\n", "1023K"},
           {"1048576\n", "1M"},
           {"1073741823\n", "1023M"},
           {"1073741824\n", "1G"},
           {"18446744073709551615\n", "17179869183G"},
           {"+2048", "2K"},
           {" \t4096 \n", "4K"},
           {"abc\n", "0"},
           {"-1\n", "0"},
           {"1 024\n", "0"},
           {"18446744073709551616\n", "0"},
           {"\xff\n", "0"},
       })
    cases.push_back({"content " + ::testing::PrintToString(content),
                     {},
                     {{"zram0/disksize", content}, {"zram0/comp_algorithm", "[lz4]\n"}},
                     class_block,
                     std::string(kHeader) + line("/dev/zram0", shown, "lz4")});
  // An absent attribute and a directory in its place cannot be expressed as file content, so these
  // two cases are added apart from the loop. Both show the same "0" as unreadable text.
  cases.push_back({"missing",
                   {},
                   {{"zram0/comp_algorithm", "[lz4]\n"}},
                   class_block,
                   std::string(kHeader) + line("/dev/zram0", "0", "lz4")});
  cases.push_back({"directory",
                   {},
                   {{"zram0/disksize/", ""}, {"zram0/comp_algorithm", "[lz4]\n"}},
                   class_block,
                   std::string(kHeader) + line("/dev/zram0", "0", "lz4")});
  check_listing(cases);
}

TEST(Zramctl, ListedAlgorithms) {
  std::vector<ListCase> cases;
  const Tree class_block = {{"zram0/", ""}};
  // The first word between blanks that both starts with [ and ends with ] is shown without its
  // brackets: "a[b]" does not qualify, so "[c]" is taken. "[a b]" splits into "[a" and "b]", so no
  // word qualifies and the whole text is shown, trimmed at its ends but with its inner blanks
  // kept. Repeated brackets all go, which turns "[[x]]" into "x". An empty file shows nothing,
  // whereas bytes that are not UTF-8 show "lzo".
  for (const auto& [content, shown] : std::vector<std::pair<std::string, std::string>>{
           {"lzo [lzo-rle] lz4 zstd\n", "lzo-rle"},
           {"[lz4] zstd\n", "lz4"},
           {"lzo lz4 [zstd]", "zstd"},
           {"zstd\n", "zstd"},
           {" lz4  zstd \n", "lz4  zstd"},
           {"a[b] [c] [d]\n", "c"},
           {"[a b]\n", "[a b]"},
           {"[[x]]\n", "x"},
           {"[]\n", ""},
           {"[\n", "["},
           {"", ""},
           {"\xff\n", "lzo"},
       })
    cases.push_back({"content " + ::testing::PrintToString(content),
                     {},
                     {{"zram0/disksize", "0\n"}, {"zram0/comp_algorithm", content}},
                     class_block,
                     std::string(kHeader) + line("/dev/zram0", "0B", shown)});
  // When the attribute is absent or is a directory, "lzo" is shown, as for content that is not
  // UTF-8.
  cases.push_back({"missing",
                   {},
                   {{"zram0/disksize", "0\n"}},
                   class_block,
                   std::string(kHeader) + line("/dev/zram0", "0B", "lzo")});
  cases.push_back({"directory",
                   {},
                   {{"zram0/disksize", "0\n"}, {"zram0/comp_algorithm/", ""}},
                   class_block,
                   std::string(kHeader) + line("/dev/zram0", "0B", "lzo")});
  check_listing(cases);
}

TEST(Zramctl, UsageErrors) {
  // A stream count is an unsigned 32-bit number: 4294967295 is accepted in the settings test, and
  // one more is refused here. Unlike a size, it may not have a blank in front. At most one device
  // may be given, and -s may not be repeated. A malformed size is not among these cases, because
  // it is reported by the program's own "invalid size" message.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-t", "abc", "/dev/zram0"},
           {"-t", "4294967296", "/dev/zram0"},
           {"-t", "-1", "/dev/zram0"},
           {"-t", " 4", "/dev/zram0"},
           {"-s"},
           {"-x"},
           {"/dev/zram0", "/dev/zram1"},
           {"-s", "1G", "-s", "2G", "/dev/zram0"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult res = zramctl(args, {{"zram0/", ""}}, {{"zram0/", ""}});
    fenko::testing::expect_usage_error(res);
  }
}

TEST(Zramctl, Help) {
  // The whole text is compared, including the column where the descriptions start, so a longer
  // option name would move each line of the option list.
  fenko::testing::expect_help("qzzramctl",
                              "Set up and control zram devices\n"
                              "\n"
                              "Usage: qzzramctl [OPTIONS] [DEVICE]\n"
                              "\n"
                              "Arguments:\n"
                              "  [DEVICE]  zram device\n"
                              "\n"
                              "Options:\n"
                              "  -f, --find                   Find and set up a free zram device\n"
                              "  -l, --list                   List all zram devices\n"
                              "  -r, --reset                  Reset the device (detach)\n"
                              "  -s, --size <SIZE>            Size to set (e.g. \"256M\", \"1G\")\n"
                              "  -a, --algorithm <ALGORITHM>  Compression algorithm\n"
                              "  -t, --streams <STREAMS>      Number of streams\n"
                              "  -h, --help                   Print help\n");
}

}  // namespace
