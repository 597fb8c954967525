// End-to-end tests of swapon. Every run gets a fake /proc/swaps and
// /etc/fstab in a private mount namespace, and the swapon and swapoff system
// calls are stopped by the fence and recorded; the paths named do not exist.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;

constexpr std::string_view kProgram = "qzswapon";
const std::string kHeading = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
// The column widths are those that row() uses: 40, 10, 12 and 12, with one blank between columns.
const std::string kTableHeader =
    "NAME                                     TYPE       SIZE         USED         PRIO\n";

// The error is what both fenced calls return, 0 for success. By default fstab is empty, so tests
// that name devices or show the table need not supply one.
RunResult run_swapon(std::vector<std::string> args, const std::string& proc_swaps,
                     const std::string& fstab = "", int error = 0) {
  RunOptions o;
  o.args = std::move(args);
  o.files["/proc/swaps"] = proc_swaps;
  o.files["/etc/fstab"] = fstab;
  o.fence = {{.syscall = "swapon", .error = error, .string_arg = 0},
             {.syscall = "swapoff", .error = error, .string_arg = 0}};
  return fenko::testing::run(kProgram, o);
}

// One recorded swapon call. The defaulted comparison lets whole call lists be compared at once, so
// order, paths and flags are checked together.
struct Call {
  std::string path;
  std::uint64_t flags;
  bool operator==(const Call&) const = default;
};

std::vector<Call> swapon_calls(const RunResult& r) {
  std::vector<Call> calls;
  for (const auto& c : r.fenced) {
    EXPECT_EQ(c.syscall, "swapon");
    // The second argument of swapon is the flag word; the text is the path, which the fence takes
    // from the first argument.
    calls.push_back({c.text, c.args[1]});
  }
  return calls;
}

// Pads on the right and never cuts, so a longer text pushes the following columns along. The width
// is counted in bytes, which is why the row with accented letters below is put together by hand.
std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Builds one expected table line. The last column is a fixed -1: the program prints that whatever
// priority the row of /proc/swaps holds, such as -2 or -6.
std::string row(const std::string& name, const std::string& type, const std::string& size,
                const std::string& used) {
  return pad(name, 40) + " " + pad(type, 10) + " " + pad(size, 12) + " " + pad(used, 12) + " -1\n";
}

TEST(Swapon, Table) {
  skip_unless_root();
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string proc_swaps;
    std::string out;
  };
  // Sizes in /proc/swaps are in units of 1024 bytes. The unit is chosen before rounding, so
  // 1048575 is still M and shows as 1024.0M, while 1048576 becomes 1.0G. One decimal is kept and
  // an exact half goes to the even digit: 1280 is 1.25M and shows 1.2M, 1792 is 1.75M and shows
  // 1.8M. G is the largest unit, even for the largest 64-bit number. The accented name has 9
  // characters in 11 bytes and gets 31 blanks to fill 40 columns.
  const std::vector<Case> cases = {
      {"one partition",
       {},
       kHeading + "/dev/sda2                               partition\t8388604\t\t0\t\t-2\n",
       kTableHeader + "/dev/sda2                                partition  8.0G         0K           -1\n"},
      {"empty table", {}, "", kTableHeader},
      {"heading only", {}, kHeading, kTableHeader},
      {"size texts",
       {},
       kHeading + "/a file 0 1023 -2\n/b file 1024 1048575 -3\n/c file 1048576 1280 -4\n"
                  "/d file 1792 8000 -5\n/e file 18446744073709551615 512 -6\n",
       kTableHeader + row("/a", "file", "0K", "1023K") + row("/b", "file", "1.0M", "1024.0M") +
           row("/c", "file", "1.0G", "1.2M") + row("/d", "file", "1.8M", "7.8M") +
           row("/e", "file", "17592186044416.0G", "512K")},
      {"fields that are not numbers count 0",
       {},
       kHeading + "/a file -5 x -2\n/b file +7 1.5 -2\n",
       kTableHeader + row("/a", "file", "0K", "0K") + row("/b", "file", "7K", "0K")},
      {"lines with fewer than four fields are skipped",
       {},
       kHeading + "/a partition 100\n\n   \n/b partition 100 5\n/c\n",
       kTableHeader + row("/b", "partition", "100K", "5K")},
      {"long values push the row",
       {},
       kHeading + "/a/very/long/path/name/of/a/swap/file/that/is/long file-on-something 123 4 -2\n",
       kTableHeader + "/a/very/long/path/name/of/a/swap/file/that/is/long file-on-something 123K         4K"
                      "           -1\n"},
      {"padding counts characters",
       {},
       kHeading + "/swap-\xc3\xa9t\xc3\xa9 file 1 1 -2\n",
       kTableHeader + "/swap-\xc3\xa9t\xc3\xa9" + std::string(31, ' ') + " " + pad("file", 10) + " " +
           pad("1K", 12) + " " + pad("1K", 12) + " -1\n"},
      {"carriage returns, tabs, no final newline",
       {},
       "heading\r\n/a\tfile\t8\t0\t-2\r\n/b  partition  16  8  -3  extra",
       kTableHeader + row("/a", "file", "8K", "0K") + row("/b", "partition", "16K", "8K")},
      {"escapes are shown as the kernel writes them",
       {},
       kHeading + "/swap\\040file file 4 0 -2\n",
       kTableHeader + row("/swap\\040file", "file", "4K", "0K")},
      {"a table that is not UTF-8 is empty", {}, kHeading + "/a\xff file 4 0 -2\n", kTableHeader},
      {"-v alone shows the table",
       {"-v"},
       kHeading + "/a file 4 0 -2\n",
       kTableHeader + row("/a", "file", "4K", "0K")},
      {"-d and -p change nothing", {"-d", "-p", "5"}, kHeading, kTableHeader},
      {"a priority out of range changes nothing", {"-p", "99999"}, kHeading, kTableHeader},
      {"a negative priority changes nothing", {"--priority=-1", "-v"}, kHeading, kTableHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without -a or a device the run just shows the table, so even -p 99999 passes with status 0
    // here, although the same kind of value is refused once there is something to enable.
    auto r = run_swapon(c.args, c.proc_swaps);
    fenko::testing::expect_result(r, c.out, "", 0);
    EXPECT_TRUE(r.fenced.empty());
  }
}

TEST(Swapon, FlagWord) {
  skip_unless_root();
  struct Case {
    std::vector<std::string> options;
    std::uint64_t flags;
  };
  // A priority of 0 or more sets bit 0x8000 (SWAP_FLAG_PREFER) and sits in the 15 bits below it;
  // -d adds 0x10000 (SWAP_FLAG_DISCARD). So -d -p 5 gives 0x10000 + 0x8000 + 5 = 0x18005. Priority
  // 0 gives 0x8000, which differs from no -p at all. Negative values are written attached to the
  // option, since "-p" followed by a separate "-1" is a usage error.
  const std::vector<Case> cases = {
      {{}, 0},
      {{"-p", "5"}, 0x8005},
      {{"-d"}, 0x10000},
      {{"-d", "-p", "5"}, 0x18005},
      {{"--discard", "--priority", "5"}, 0x18005},
      {{"-p", "0"}, 0x8000},
      {{"-p", "32767"}, 0xFFFF},
      {{"-p", "+12"}, 0x800C},
      // A negative priority leaves the priority to the kernel.
      {{"--priority=-1"}, 0},
      {{"-p-5", "-d"}, 0x10000},
      {{"-p-2147483648"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    auto args = c.options;
    // Two devices, to show that the flag word is the same for each call and is not used up by the
    // first.
    args.push_back("/nonexistent/fenko/swap-a");
    args.push_back("/nonexistent/fenko/swap-b");
    auto r = run_swapon(args, kHeading);
    fenko::testing::expect_result(r, "", "", 0);
    // The parentheses around the vector keep the commas in its braces from being read as further
    // macro arguments.
    EXPECT_EQ(swapon_calls(r), (std::vector<Call>{{"/nonexistent/fenko/swap-a", c.flags},
                                                  {"/nonexistent/fenko/swap-b", c.flags}}));
  }
}

TEST(Swapon, PriorityOutOfRangeIsRefused) {
  skip_unless_root();
  // Gives the -a case an entry to enable, so that the missing call is due to the refused priority
  // and not to an empty fstab.
  const std::string fstab = "/nonexistent/fenko/swap-f none swap sw 0 0\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // 32767 fills the 15 priority bits; 32768 is 0x8000 and would run into the flag bit above them.
  // The refusal comes before any device is looked at: no "enabling" line appears with -v, and the
  // active device gets no "already active" message. 2147483647 is the largest value that gets as
  // far as this check, as 2147483648 is already a usage error.
  const std::vector<Case> cases = {
      {{"-p", "32768", "/nonexistent/fenko/swap-a"},
       "swapon: 32768: priority out of range (maximum 32767)\n"},
      {{"-v", "-d", "-p", "2147483647", "/nonexistent/fenko/swap-a", "/nonexistent/fenko/swap-b"},
       "swapon: 2147483647: priority out of range (maximum 32767)\n"},
      {{"-a", "-v", "-p", "40000"}, "swapon: 40000: priority out of range (maximum 32767)\n"},
      {{"-p", "32768", "/nonexistent/fenko/active"},
       "swapon: 32768: priority out of range (maximum 32767)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = run_swapon(c.args, kHeading + "/nonexistent/fenko/active file 4 0 -2\n", fstab);
    // Unlike a failed swapon call, which leaves the status at 0, this ends the run with status 1.
    fenko::testing::expect_result(r, "", c.err, 1);
    EXPECT_TRUE(r.fenced.empty());
  }
}

TEST(Swapon, Devices) {
  skip_unless_root();
  // One area, /nonexistent/fenko/on, is already active in every case of this test.
  const std::string active = kHeading + "/nonexistent/fenko/on partition 100 0 -2\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int error;
    std::string out;
    std::string err;
    std::vector<std::string> calls;
  };
  // For devices named on the command line the "already active" message goes to standard error,
  // with or without -v. The name is compared as text: "/nonexistent/fenko//on" and
  // "/nonexistent/fenko/on/" do not match the table and are passed to the kernel as written.
  const std::vector<Case> cases = {
      {"quiet",
       {"/nonexistent/fenko/a", "/nonexistent/fenko/b"},
       0,
       "",
       "",
       {"/nonexistent/fenko/a", "/nonexistent/fenko/b"}},
      {"verbose, in the order given",
       {"-v", "/nonexistent/fenko/b", "/nonexistent/fenko/a"},
       0,
       "swapon: enabling swap on /nonexistent/fenko/b\nswapon: enabling swap on /nonexistent/fenko/a\n",
       "",
       {"/nonexistent/fenko/b", "/nonexistent/fenko/a"}},
      {"an active area is skipped with a message",
       {"/nonexistent/fenko/a", "/nonexistent/fenko/on"},
       0,
       "",
       "swapon: /nonexistent/fenko/on: already active\n",
       {"/nonexistent/fenko/a"}},
      {"verbose with an active area",
       {"-v", "/nonexistent/fenko/on", "/nonexistent/fenko/a"},
       0,
       "swapon: enabling swap on /nonexistent/fenko/a\n",
       "swapon: /nonexistent/fenko/on: already active\n",
       {"/nonexistent/fenko/a"}},
      {"active only under exactly its name",
       {"/nonexistent/fenko//on", "/nonexistent/fenko/on/"},
       0,
       "",
       "",
       {"/nonexistent/fenko//on", "/nonexistent/fenko/on/"}},
      {"failures are reported and the run goes on",
       {"-v", "/nonexistent/fenko/a", "/nonexistent/fenko/b"},
       ENOENT,
       "swapon: enabling swap on /nonexistent/fenko/a\nswapon: enabling swap on /nonexistent/fenko/b\n",
       "swapon: /nonexistent/fenko/a: No such file or directory (os error 2)\n"
       "swapon: /nonexistent/fenko/b: No such file or directory (os error 2)\n",
       {"/nonexistent/fenko/a", "/nonexistent/fenko/b"}},
      {"permission error text",
       {"/nonexistent/fenko/a"},
       EPERM,
       "",
       "swapon: /nonexistent/fenko/a: Operation not permitted (os error 1)\n",
       {"/nonexistent/fenko/a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_swapon(c.args, active, "", c.error);
    // The status stays 0 when calls fail or areas are skipped; what went wrong can be seen from
    // standard error.
    fenko::testing::expect_result(r, c.out, c.err, 0);
    std::vector<Call> expected;
    // No case here gives -d or -p, so the flag word is 0 throughout.
    for (const auto& p : c.calls) expected.push_back({p, 0});
    EXPECT_EQ(swapon_calls(r), expected);
  }
}

TEST(Swapon, AllFromFstab) {
  skip_unless_root();
  // An entry counts when its third field is exactly "swap": three fields are enough, "Swap" does
  // not match, and a line with two fields is passed over. A # after leading blanks does not make a
  // comment, so that line yields the path "#/nonexistent/fenko/not-a-comment".
  const std::string fstab =
      "# /nonexistent/fenko/comment none swap sw\n"
      "  #/nonexistent/fenko/not-a-comment none swap sw\n"
      "/dev/root / ext4 defaults 0 1\n"
      "\n"
      "   \t \n"
      "UUID=0123abcd-4567-89ef-0123-456789abcdef none swap sw 0 0\n"
      "/nonexistent/fenko/tabs\tnone\tswap\tsw\n"
      "/nonexistent/fenko/short swap\n"
      "/nonexistent/fenko/three none swap\n"
      "/nonexistent/fenko/on none swap sw 0 0\n"
      "/nonexistent/fenko/upper none Swap sw\n"
      "/nonexistent/fenko/crlf none swap sw\r\n"
      "/nonexistent/fenko/last none swap sw";
  const std::string active = kHeading + "/nonexistent/fenko/on partition 100 0 -2\n";
  // The paths in file order. The UUID= entry is handed to swapon just as written, without being
  // turned into a device path. The active area is left out because no call is made for it.
  const std::vector<std::string> tried = {
      "#/nonexistent/fenko/not-a-comment", "UUID=0123abcd-4567-89ef-0123-456789abcdef",
      "/nonexistent/fenko/tabs",           "/nonexistent/fenko/three",
      "/nonexistent/fenko/crlf",           "/nonexistent/fenko/last"};
  std::string enabling;
  for (const auto& t : tried) {
    enabling += "swapon: enabling swap on " + t + "\n";
    // The active area follows "three" in fstab, so its message has to come at this point. With -a
    // it goes to standard output and only with -v, and it has no colon after the path, unlike the
    // message for a device named on the command line.
    if (t == "/nonexistent/fenko/three") enabling += "swapon: /nonexistent/fenko/on already active\n";
  }
  std::string failures;
  // The active area has no line here, as it is skipped before the call that would fail.
  for (const auto& t : tried) failures += "swapon: " + t + ": No such file or directory (os error 2)\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string fstab;
    int error;
    std::string out;
    std::string err;
    std::vector<std::string> calls;
    std::uint64_t flags;
  };
  // The flags 0x18007 are 0x10000 for -d, 0x8000 for a given priority and the 7 itself. "No swap
  // entries" is reported just with -v, and not when the sole entry is active, since that entry was
  // found. The texts with a zero byte carry their length, as a plain literal would end at that
  // byte: the two fstab lines have 36 and 34 bytes, together 70.
  const std::vector<Case> cases = {
      {"quiet", {"-a"}, fstab, 0, "", "", tried, 0},
      {"verbose", {"-a", "-v"}, fstab, 0, enabling, "", tried, 0},
      {"DEVICES are ignored", {"--all", "/nonexistent/fenko/operand"}, fstab, 0, "", "", tried, 0},
      {"flags", {"-a", "-d", "-p", "7"}, fstab, 0, "", "", tried, 0x18007},
      {"failures", {"-a"}, fstab, ENOENT, "", failures, tried, 0},
      {"no entries, verbose",
       {"-a", "-v"},
       "# nothing\n/dev/root / ext4 defaults 0 1\n",
       0,
       "",
       "swapon: no swap entries found in /etc/fstab\n",
       {},
       0},
      {"no entries, quiet", {"-a"}, "", 0, "", "", {}, 0},
      {"an fstab that is not UTF-8 is empty",
       {"-a", "-v"},
       "/nonexistent/fenko/x\xff none swap sw\n",
       0,
       "",
       "swapon: no swap entries found in /etc/fstab\n",
       {},
       0},
      {"a path with a zero byte is not passed on",
       {"-a", "-v"},
       std::string("/nonexistent/fenko/a\0b none swap sw\n/nonexistent/fenko/c none swap sw\n", 70),
       0,
       std::string("swapon: enabling swap on /nonexistent/fenko/a\0b\nswapon: enabling swap on "
                   "/nonexistent/fenko/c\n",
                   94),
       std::string("swapon: /nonexistent/fenko/a\0b: path contains a zero byte\n", 58),
       {"/nonexistent/fenko/c"},
       0},
      {"only an active entry, verbose",
       {"-a", "-v"},
       "/nonexistent/fenko/on none swap sw\n",
       0,
       "swapon: /nonexistent/fenko/on already active\n",
       "",
       {},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_swapon(c.args, active, c.fstab, c.error);
    // Status 0 holds for each case, including failing calls, an fstab without entries and a path
    // that could not be passed on.
    fenko::testing::expect_result(r, c.out, c.err, 0);
    std::vector<Call> expected;
    // One flag word applies to the whole run, so each expected call carries the same value.
    for (const auto& p : c.calls) expected.push_back({p, c.flags});
    EXPECT_EQ(swapon_calls(r), expected);
  }
}

TEST(Swapon, Help) {
  // Help is printed with status 0 and nothing else is done; the table of active areas, though
  // present, is not shown. The text is compared in full, so a change to an option's wording or
  // column needs the same change here.
  skip_unless_root();
  auto r = run_swapon({"--help"}, kHeading + "/nonexistent/fenko/a file 4 0 -2\n");
  fenko::testing::expect_result(r,
                                "Enable devices and files for paging and swapping\n"
                                "\n"
                                "Usage: qzswapon [OPTIONS] [DEVICES]...\n"
                                "\n"
                                "Arguments:\n"
                                "  [DEVICES]...  Swap devices/files\n"
                                "\n"
                                "Options:\n"
                                "  -a, --all                  Enable all swap areas listed in /etc/fstab\n"
                                "  -v, --verbose              Verbose output\n"
                                "  -d, --discard              Discard freed swap pages\n"
                                "  -p, --priority <PRIORITY>  Set swap priority\n"
                                "  -h, --help                 Print help\n",
                                "", 0);
  EXPECT_TRUE(r.fenced.empty());
}

TEST(Swapon, UsageErrors) {
  skip_unless_root();
  // These values fail while the command line is read, before the range check that reports
  // "priority out of range". A separate "-1" is not taken as the value of -p, 2147483648 does not
  // fit a signed 32-bit number, and hexadecimal is not accepted. Giving -p or -a twice is refused
  // rather than letting the last one win.
  const std::vector<std::vector<std::string>> cases = {
      {"-p", "abc", "/nonexistent/fenko/a"},
      {"-p", "-1", "/nonexistent/fenko/a"},
      {"-p", "2147483648", "/nonexistent/fenko/a"},
      {"-p", "0x10", "/nonexistent/fenko/a"},
      {"-p"},
      {"-x"},
      {"-a", "-a"},
      {"-p", "1", "-p", "2", "/nonexistent/fenko/a"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The fstab has a usable entry, so an -a accepted by mistake would leave a recorded call.
    auto r = run_swapon(args, kHeading, "/nonexistent/fenko/f none swap sw\n");
    fenko::testing::expect_usage_error(r);
    EXPECT_TRUE(r.fenced.empty());
  }
}

}  // namespace
