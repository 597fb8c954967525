// End-to-end tests of mkswap on image files and with fake /sys size files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/uuid.hpp"
#include "swap_fixture.hpp"

namespace {

using namespace swap_fixture;

using fenko::testing::le32;
using fenko::testing::make_patterned;
using fenko::testing::pattern_bytes;
using fenko::testing::read_bytes;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::with_path;

// The binary is run under this name, which its usage line shows too, while its error messages
// begin with "mkswap:".
constexpr std::string_view kProgram = "qzmkswap";
// Seeds the pattern that fills an image before a run and rebuilds it afterwards for the
// comparison, so both uses must share one value.
constexpr std::uint32_t kSeed = 11;

// Thirty-two hex digits without hyphens. The program prints a UUID just as it was given, so the
// expected output spells this text out, while the header is checked for its 16 bytes.
constexpr std::string_view kUuid = "0123456789abcdef0123456789abcdef";

// The size comes from the SIZE operand when there is one and otherwise from the length of the
// file. Each case compares the whole file after the run, so a stray write outside the expected
// header fields fails the test just as a wrong field does.
TEST(Mkswap, WritesTheHeaderOntoAnImageFile) {
  struct Case {
    std::string name;
    // Length of the image before the run, in bytes. It need not agree with SIZE: the first case
    // gives 4096 KiB for an image of 8192 bytes, and 4194304 bytes are announced without
    // complaint.
    std::uint64_t file_size;
    std::vector<std::string> args;  // "@" is the image path
    std::string out;
    // Number of whole 4096-byte pages, less one. 10000 bytes hold two whole pages, so the value is
    // 1; a size of one page and a size of 0 both give 0. The field has 32 bits: 17592186044416
    // bytes are 2^32 pages and give exactly 4294967295, and one page more is capped at the same
    // value.
    std::uint32_t last_page;
    // The raw bytes expected in the header. Hyphens, braces, a "urn:uuid:" prefix and upper case
    // change the text shown but not these bytes.
    std::string uuid16;
    // The label as stored, 16 bytes long. A longer label is cut by bytes and not by characters:
    // "a" and seven two-byte letters take 1 + 7 * 2 = 15 bytes, so just the first byte of the
    // eighth letter is kept. The output still shows the label in full.
    std::string label16;
  };
  const std::string u = uuid_bytes(kUuid);
  // SIZE counts KiB. The largest one accepted is 18014398509481983, because times 1024 it gives
  // 18446744073709550592, which is 1024 short of 2^64. The next value up is among the refusals
  // further down.
  const std::vector<Case> cases = {
      {"size operand in KiB",
       8192,
       {"-L", "data", "-U", std::string(kUuid), "@", "4096"},
       setting_up("4M", 4194304) + "LABEL=data, UUID=0123456789abcdef0123456789abcdef\n",
       1023,
       u,
       label_field("data")},
      {"size of the file",
       10000,
       {"-U", std::string(kUuid), "@"},
       setting_up("9.8K", 10000) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       1,
       u,
       label_field("")},
      {"empty file grows to one page",
       0,
       {"-U", std::string(kUuid), "@"},
       setting_up("0B", 0) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       0,
       u,
       label_field("")},
      {"exactly one page",
       4096,
       {"-U", std::string(kUuid), "@"},
       setting_up("4K", 4096) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       0,
       u,
       label_field("")},
      {"long label shown whole, stored cut",
       8192,
       {"-L", "twenty-characters-ab", "-U", std::string(kUuid), "@"},
       setting_up("8K", 8192) + "LABEL=twenty-characters-ab, UUID=0123456789abcdef0123456789abcdef\n",
       1,
       u,
       "twenty-character"},
      {"label cut inside a character",
       8192,
       {"-L", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "-U", std::string(kUuid),
        "@"},
       setting_up("8K", 8192) + "LABEL=a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9, "
                                "UUID=0123456789abcdef0123456789abcdef\n",
       1,
       u,
       "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"},
      {"label with blanks",
       8192,
       {"-L", "my swap", "-U", std::string(kUuid), "@"},
       setting_up("8K", 8192) + "LABEL=my swap, UUID=0123456789abcdef0123456789abcdef\n",
       1,
       u,
       label_field("my swap")},
      {"upper-case text form shown as given",
       8192,
       {"-U", "0123ABCD-4567-89EF-0123-456789ABCDEF", "@"},
       setting_up("8K", 8192) + "LABEL=, UUID=0123ABCD-4567-89EF-0123-456789ABCDEF\n",
       1,
       uuid_bytes("0123abcd-4567-89ef-0123-456789abcdef"),
       label_field("")},
      {"braces",
       8192,
       {"-U", "{0123abcd-4567-89ef-0123-456789abcdef}", "@"},
       setting_up("8K", 8192) + "LABEL=, UUID={0123abcd-4567-89ef-0123-456789abcdef}\n",
       1,
       uuid_bytes("0123abcd-4567-89ef-0123-456789abcdef"),
       label_field("")},
      {"urn prefix",
       8192,
       {"--uuid=urn:uuid:0123abcd-4567-89ef-0123-456789abcdef", "--label=x", "@"},
       setting_up("8K", 8192) + "LABEL=x, UUID=urn:uuid:0123abcd-4567-89ef-0123-456789abcdef\n",
       1,
       uuid_bytes("0123abcd-4567-89ef-0123-456789abcdef"),
       label_field("x")},
      {"-f changes nothing",
       8192,
       {"-f", "-U", std::string(kUuid), "@", "4096"},
       setting_up("4M", 4194304) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       1023,
       u,
       label_field("")},
      {"size 0",
       8192,
       {"-U", std::string(kUuid), "@", "0"},
       setting_up("0B", 0) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       0,
       u,
       label_field("")},
      {"2^32 pages fit the field",
       8192,
       {"-U", std::string(kUuid), "@", "17179869184"},
       setting_up("16T", 17592186044416) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       4294967295u,
       u,
       label_field("")},
      {"more pages than the field holds are capped",
       8192,
       {"-U", std::string(kUuid), "@", "17179869188"},
       setting_up("16.0T", 17592186048512) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       4294967295u,
       u,
       label_field("")},
      {"largest size that fits in 64 bits",
       8192,
       {"-U", std::string(kUuid), "@", "18014398509481983"},
       setting_up("16.0E", 18446744073709550592ULL) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
       4294967295u,
       u,
       label_field("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps the header written by one run out of the image of the
    // next.
    TempDir dir;
    const std::string image = dir.file("swapfile");
    make_patterned(image, c.file_size, kSeed);
    // The temporary path is known only at run time, so "@" in the arguments is replaced by it
    // here.
    auto r = fenko::testing::run(kProgram, with_path(c.args, image));
    fenko::testing::expect_result(r, c.out, "", 0);
    // The expected bytes start from the same pattern the image was filled with. In the empty-file
    // case that pattern has no bytes, so the whole expected page comes from with_header.
    EXPECT_EQ(read_bytes(image),
              with_header(pattern_bytes(0, c.file_size, kSeed), c.last_page, c.uuid16, c.label16));
  }
}

// Without "-U" each run must make its own UUID. The text printed is parsed, checked for version
// and variant, and then compared with the bytes in the header, so the two cannot drift apart.
TEST(Mkswap, NewRandomUuidIsShownAndWritten) {
  // Empty on the first pass, so the inequality at the end of the loop says something only on the
  // second pass, when it compares two generated UUIDs.
  std::string previous;
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    const std::string image = dir.file("swapfile");
    make_patterned(image, 8192, kSeed);
    auto r = fenko::testing::run(kProgram, {"-L", "r", image});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string head = setting_up("8K", 8192) + "LABEL=r, UUID=";
    // This has to be an assertion that stops the test: the substr call after it throws if the
    // output is shorter than the expected head.
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    const std::string text = r.out.substr(head.size());
    // 36 characters of hyphenated UUID text and the final newline.
    ASSERT_EQ(text.size(), 37u);
    ASSERT_EQ(text.back(), '\n');
    auto uuid = fenko::parse_uuid(text.substr(0, 36));
    ASSERT_TRUE(uuid.has_value());
    // Parsing accepts upper case too, so turning the parsed value back into text is what shows
    // that the program printed lower case.
    EXPECT_EQ(uuid->text(), text.substr(0, 36)) << "lower-case text form";
    EXPECT_EQ(uuid->version(), 4u);
    EXPECT_EQ(uuid->variant(), fenko::UuidVariant::rfc4122);
    // The UUID is not known beforehand, so the expected header is built from the one printed. The
    // last page is 1, as 8192 bytes are two pages.
    EXPECT_EQ(read_bytes(image), with_header(pattern_bytes(0, 8192, kSeed), 1, uuid_bytes(text.substr(0, 36)),
                                             label_field("r")));
    EXPECT_NE(text, previous);
    previous = text;
  }
}

// Each of these errors must come before the size and label lines as well as before the first
// write: standard output stays empty, the status is 1 and the image keeps its pattern.
TEST(Mkswap, RefusesBeforeWritingAnything) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // "@" is the image path
    std::string err;                // "@" is replaced too
  };
  // The order of checks matters in some cases: a bad UUID is reported even though the device does
  // not exist. For the size limit, 18014398509481984 KiB times 1024 is exactly 2^64. The value
  // 18446744073709551615 still parses as a 64-bit number, so it ends here and not as a usage
  // error.
  const std::vector<Case> cases = {
      {"UUID text that does not parse", {"-U", "not-a-uuid", "@"}, "mkswap: not-a-uuid: invalid UUID\n"},
      {"UUID text one digit short",
       {"-U", "0123456789abcdef0123456789abcde", "@", "4"},
       "mkswap: 0123456789abcdef0123456789abcde: invalid UUID\n"},
      {"UUID with hyphens misplaced",
       {"-U", "0123456-789ab-cdef-0123-456789abcdef", "@"},
       "mkswap: 0123456-789ab-cdef-0123-456789abcdef: invalid UUID\n"},
      {"empty UUID text", {"-U", "", "@"}, "mkswap: : invalid UUID\n"},
      {"invalid UUID checked before the device",
       {"-U", "xyz", "/nonexistent/fenko/swap"},
       "mkswap: xyz: invalid UUID\n"},
      {"size overflows 64 bits", {"@", "18014398509481984"}, "mkswap: @: size too large\n"},
      {"largest SIZE", {"-L", "x", "@", "18446744073709551615"}, "mkswap: @: size too large\n"},
      {"missing device",
       {"/nonexistent/fenko/swap"},
       "mkswap: /nonexistent/fenko/swap: No such file or directory (os error 2)\n"},
      {"missing device with a size",
       {"/nonexistent/fenko/swap", "4"},
       "mkswap: /nonexistent/fenko/swap: No such file or directory (os error 2)\n"},
      {"path through a regular file", {"@/x"}, "mkswap: @/x: Not a directory (os error 20)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string image = dir.file("swapfile");
    make_patterned(image, 8192, kSeed);
    auto r = fenko::testing::run(kProgram, with_path(c.args, image));
    // The message names the device as it was typed, so the same replacement is applied to it. For
    // "@/x" the image path is followed by "/x", and the lookup fails because the image is not a
    // directory.
    fenko::testing::expect_result(r, "", with_path(c.err, image), 1);
    // Checked even when the arguments name another path, where the image serves as a bystander
    // that must stay as it was.
    EXPECT_EQ(read_bytes(image), pattern_bytes(0, 8192, kSeed));
  }
}

// A directory can be looked up but not opened for writing, which makes it a way to get past the
// size step and fail at the open. The two lines are therefore expected on standard output together
// with the error.
TEST(Mkswap, OpenFailureComesAfterTheTwoLines) {
  TempDir dir;
  // The last part of the path is what is looked up under /sys, so it has to be a name that no
  // block device has. The size is then 0 unless SIZE is given.
  const std::string sub = dir.file("fenko-swap-test-dir");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  struct Case {
    std::string device;
    std::vector<std::string> extra;
    std::string out;
  };
  const std::vector<Case> cases = {
      {sub, {}, setting_up("0B", 0) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n"},
      {sub, {"8"}, setting_up("8K", 8192) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n"},
      // No sysfs name at all: size 0.
      {"/", {}, setting_up("0B", 0) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n"},
      {sub + "/..", {}, setting_up("0B", 0) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // The extra operands go after the device, since SIZE is the second operand.
    std::vector<std::string> args = {"-U", std::string(kUuid), c.device};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = fenko::testing::run(kProgram, args);
    // The device is quoted as typed: a path ending in "/.." is not shortened first.
    fenko::testing::expect_result(r, c.out, "mkswap: " + c.device + ": Is a directory (os error 21)\n", 1);
  }
}

// Mode bits do not stop root, so the program has to run without privileges, and only a test
// started as root can give them up.
TEST(Mkswap, PermissionDenied) {
  skip_unless_root();
  TempDir dir;
  // The unprivileged program must be able to reach the image. If the directory kept it out, the
  // lookup of the file would fail and the size line could not be printed.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string image = dir.file("swapfile");
  make_patterned(image, 8192, kSeed);
  // Read-only for everybody: the size can still be found, and only the open for writing is
  // refused.
  ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
  RunOptions o;
  o.args = {"-U", std::string(kUuid), image};
  o.drop_privileges = true;
  auto r = fenko::testing::run(kProgram, o);
  fenko::testing::expect_result(r, setting_up("8K", 8192) + "LABEL=, UUID=0123456789abcdef0123456789abcdef\n",
                                "mkswap: " + image + ": Permission denied (os error 13)\n", 1);
  EXPECT_EQ(read_bytes(image), pattern_bytes(0, 8192, kSeed));
}

// A failed write ends the run at once: the signature goes first, and when it
// cannot be written nothing else is tried.
TEST(Mkswap, WriteFailureIsReported) {
  TempDir dir;
  const std::string image = dir.file("swapfile");
  make_patterned(image, 8192, kSeed);
  RunOptions o;
  o.args = {"-L", "x", "-U", std::string(kUuid), image};
  // The write is made to fail with EIO, and the first 10 bytes of its buffer are recorded for the
  // checks below. The entry for swapon is there so that a call to it would be seen too.
  o.fence = {{.syscall = "pwrite64", .error = EIO, .buffer_arg = 1, .buffer_len = 10},
             {.syscall = "swapon", .error = 0, .string_arg = 0}};
  auto r = fenko::testing::run(kProgram, o);
  fenko::testing::expect_result(r,
                                setting_up("8K", 8192) + "LABEL=x, UUID=0123456789abcdef0123456789abcdef\n",
                                "mkswap: " + image + ": Input/output error (os error 5)\n", 1);
  // A single record means that no second write and no swapon call followed the failure.
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].syscall, "pwrite64");
  EXPECT_EQ(std::string(r.fenced[0].buffer.begin(), r.fenced[0].buffer.end()), "SWAPSPACE2");
  EXPECT_EQ(r.fenced[0].args[2], 10u);
  // The offset is 4096 - 10 = 4086, so the signature ends exactly at the end of the first page.
  EXPECT_EQ(r.fenced[0].args[3], 4086u);
  EXPECT_EQ(read_bytes(image), pattern_bytes(0, 8192, kSeed));
}

// Output that cannot be written is reported once and never stops the header;
// the lost output makes the status 1.
TEST(Mkswap, FullOutputNeverStopsTheHeader) {
  TempDir dir;
  const std::string image = dir.file("swapfile");
  make_patterned(image, 8192, kSeed);
  RunOptions o;
  o.args = {"-L", "x", "-U", std::string(kUuid), image};
  // On Linux each write to /dev/full fails with ENOSPC, which is error 28 in the message below.
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run(kProgram, o), "",
                                "mkswap: write error: No space left on device (os error 28)\n", 1);
  // The header must be the same as after a run whose output could be written.
  EXPECT_EQ(read_bytes(image),
            with_header(pattern_bytes(0, 8192, kSeed), 1, uuid_bytes(kUuid), label_field("x")));
}

// Without "-U" the UUID comes from the kernel's random source; when that
// fails, nothing is looked at, printed or written.
TEST(Mkswap, RandomSourceFailure) {
  RunOptions o;
  // The device is missing on purpose. If the program looked at it before asking for random bytes,
  // the error would be "No such file or directory" instead.
  o.args = {"-L", "x", "/nonexistent/fenko/swap"};
  o.fence = {{.syscall = "getrandom", .error = EIO}, {.syscall = "swapon", .error = 0, .string_arg = 0}};
  auto r = fenko::testing::run(kProgram, o);
  fenko::testing::expect_result(r, "", "mkswap: cannot generate a UUID: Input/output error (os error 5)\n",
                                1);
  ASSERT_FALSE(r.fenced.empty());
  // Checking the last record, and not a count of one, allows for more than one getrandom call
  // while still ruling out a swapon call after it.
  EXPECT_EQ(r.fenced.back().syscall, "getrandom");
}

TEST(Mkswap, Help) {
  fenko::testing::expect_help(kProgram,
                              "Set up a Linux swap area\n"
                              "\n"
                              "Usage: qzmkswap [OPTIONS] <DEVICE> [SIZE]\n"
                              "\n"
                              "Arguments:\n"
                              "  <DEVICE>  Device\n"
                              "  [SIZE]    Size in KiB\n"
                              "\n"
                              "Options:\n"
                              "  -L, --label <LABEL>  Label\n"
                              "  -U, --uuid <UUID>    UUID\n"
                              "  -f, --force          Force\n"
                              "  -h, --help           Print help\n");
}

// These are rejected while the command line is parsed. 18446744073709551616 is 2^64, one more than
// a 64-bit number holds, so it fails here, whereas the value just below it parses and is refused
// later as too large. Repeating "-f" is an error as well.
TEST(Mkswap, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/nonexistent/fenko/swap", "12x"},
      {"/nonexistent/fenko/swap", "-1"},
      {"/nonexistent/fenko/swap", "18446744073709551616"},
      {"-L"},
      {"-V", "/nonexistent/fenko/swap"},
      {"-f", "-f", "/nonexistent/fenko/swap"},
      {"/nonexistent/fenko/swap", "1", "2"},
  };
  for (const auto& args : cases) {
    // One case has no arguments, so the whole list is printed as the label; taking its first
    // element would not work there.
    SCOPED_TRACE(testing::PrintToString(args));
    auto r = fenko::testing::run(kProgram, args);
    fenko::testing::expect_usage_error(r);
  }
}

// The size of a device that is not a regular file comes from its size file
// under /sys (fake trees here; the device is a directory, so the open fails
// after the two lines and nothing is written).
TEST(Mkswap, DeviceSizeFromSysfs) {
  // The fake trees are put in place of the real /sys directories, which takes root.
  skip_unless_root();
  TempDir dir;
  // The last part of this path, "sdz", is the name the trees below use for the size file.
  const std::string device = dir.file("sdz");
  ASSERT_EQ(::mkdir(device.c_str(), 0755), 0);
  // The link has a name of its own that is in neither tree. If the program followed it to "sdz" it
  // would find 2097152 sectors; the expected size of 0 shows that it does not.
  const std::string link = dir.file("by-label-x");
  ASSERT_EQ(::symlink(device.c_str(), link.c_str()), 0);
  using Tree = std::map<std::string, std::string>;
  struct Case {
    std::string name;
    // Maps a path below the tree's root to the content of the file there. A key that ends in "/"
    // makes a directory, which is how "sdz/size/" becomes a size entry that is no file.
    Tree block;
    Tree class_block;
    std::vector<std::string> args;  // "@" is the device
    std::string out;
    std::string err;
  };
  const std::string uuid_line = "LABEL=, UUID=0123456789abcdef0123456789abcdef\n";
  const std::string is_dir = "mkswap: " + device + ": Is a directory (os error 21)\n";
  // The size files count sectors of 512 bytes: 2097152 * 512 is 1 GiB and 8 * 512 is 4096. The
  // limit is 36028797018963967, whose product is 2^64 - 512; one sector more gives 2^64 and is
  // refused. The second tree is tried only when the first has no size file. A file with unusable
  // text counts as found and gives 0.
  const std::vector<Case> cases = {
      {"/sys/block",
       {{"sdz/size", "2097152\n"}},
       {{"sdz/size", "8\n"}},
       {"@"},
       setting_up("1G", 1073741824) + uuid_line,
       is_dir},
      {"/sys/class/block when /sys/block has none",
       {},
       {{"sdz/size", "8\n"}},
       {"@"},
       setting_up("4K", 4096) + uuid_line,
       is_dir},
      {"/sys/class/block when /sys/block/sdz/size is no file",
       {{"sdz/size/", ""}},
       {{"sdz/size", "8\n"}},
       {"@"},
       setting_up("4K", 4096) + uuid_line,
       is_dir},
      {"no fallback for text that is not a number",
       {{"sdz/size", "abc\n"}},
       {{"sdz/size", "8\n"}},
       {"@"},
       setting_up("0B", 0) + uuid_line,
       is_dir},
      {"white space around the number",
       {{"sdz/size", " \t+16 \n"}},
       {},
       {"@"},
       setting_up("8K", 8192) + uuid_line,
       is_dir},
      {"no size file anywhere", {}, {}, {"@"}, setting_up("0B", 0) + uuid_line, is_dir},
      {"SIZE replaces the device size",
       {{"sdz/size", "2097152\n"}},
       {},
       {"@", "4"},
       setting_up("4K", 4096) + uuid_line,
       is_dir},
      {"largest sector count that fits",
       {{"sdz/size", "36028797018963967\n"}},
       {},
       {"@"},
       setting_up("16.0E", 18446744073709551104ULL) + uuid_line,
       is_dir},
      {"sector count whose bytes overflow",
       {{"sdz/size", "36028797018963968\n"}},
       {},
       {"@"},
       "",
       "mkswap: " + device + ": size too large\n"},
      {"an overflowing device size does not matter when SIZE is given",
       {{"sdz/size", "36028797018963968\n"}},
       {},
       {"@", "1"},
       setting_up("1K", 1024) + uuid_line,
       is_dir},
      {"symbolic links are not resolved",
       {{"sdz/size", "2097152\n"}},
       {},
       {link},
       setting_up("0B", 0) + uuid_line,
       "mkswap: " + link + ": Is a directory (os error 21)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = {"-U", std::string(kUuid)};
    for (const auto& a : with_path(c.args, device)) o.args.push_back(a);
    // Both trees are set even when a case leaves them empty, so that real disks of the machine
    // play no part in the result.
    o.trees["/sys/block"] = c.block;
    o.trees["/sys/class/block"] = c.class_block;
    auto r = fenko::testing::run(kProgram, o);
    // The status is 1 in every case, because a run that gets past the size check still fails to
    // open the directory.
    fenko::testing::expect_result(r, c.out, c.err, 1);
  }
}

}  // namespace
