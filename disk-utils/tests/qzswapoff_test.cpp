// End-to-end tests of swapoff. Every run gets a fake /proc/swaps in a private
// mount namespace, and the swapoff and swapon system calls are stopped by the
// fence and recorded; the paths named do not exist.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;

// Names the binary to run. Its messages begin with "swapoff:" all the same, while the usage line
// in the help text says qzswapoff, so the two spellings in the expected texts are both deliberate.
constexpr std::string_view kProgram = "qzswapoff";
// Takes the place of the first line of /proc/swaps, which is not read as a swap area: no expected
// call names "Filename". Rows of a fake table have to come after it.
const std::string kHeading = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";

// The error is what the fence returns for both system calls, with 0 meaning success. The fstab
// holds a swap entry that no test expects to see, so a swapoff that took its devices from fstab
// would show up as an extra call.
RunResult run_swapoff(std::vector<std::string> args, const std::string& proc_swaps, int error = 0) {
  RunOptions o;
  o.args = std::move(args);
  o.files["/proc/swaps"] = proc_swaps;
  o.files["/etc/fstab"] = "/nonexistent/fenko/fstab-entry none swap sw 0 0\n";
  // swapon is fenced as well, so a wrong call is recorded and then reported by swapoff_calls. The
  // string_arg of 0 selects the path, the first argument of both calls, as the recorded text.
  o.fence = {{.syscall = "swapoff", .error = error, .string_arg = 0},
             {.syscall = "swapon", .error = error, .string_arg = 0}};
  return fenko::testing::run(kProgram, o);
}

// Returns the recorded paths in call order. A call other than swapoff fails the test but its text
// is still added, so the comparison that follows shows the whole sequence.
std::vector<std::string> swapoff_calls(const RunResult& r) {
  std::vector<std::string> calls;
  for (const auto& c : r.fenced) {
    EXPECT_EQ(c.syscall, "swapoff");
    calls.push_back(c.text);
  }
  return calls;
}

TEST(Swapoff, NothingToDisable) {
  skip_unless_root();
  struct Case {
    std::vector<std::string> args;
    std::string proc_swaps;
    std::string out;
    std::string err;
    int status;
  };
  // Expected with status 1 even though the table lists an area: without operands or -a nothing is
  // chosen, and -v alone does not change that.
  const std::string supply = "swapoff: please supply a device to disable, or use --all\n";
  // Goes to standard output with status 0, and just with -v; a plain -a that finds nothing is
  // silent.
  const std::string none = "swapoff: no active swap areas found\n";
  // A table counts as having no areas when it is empty, has a heading alone, or has only blank
  // lines after it. The row with the byte 0xff is not valid UTF-8 and is not used either, so no
  // call is made for it.
  const std::vector<Case> cases = {
      {{}, kHeading + "/nonexistent/fenko/a file 4 0 -2\n", "", supply, 1},
      {{"-v"}, kHeading + "/nonexistent/fenko/a file 4 0 -2\n", "", supply, 1},
      {{"-a", "-v"}, kHeading, none, "", 0},
      {{"-a"}, kHeading, "", "", 0},
      {{"-a", "-v"}, "", none, "", 0},
      {{"--all", "--verbose"}, kHeading + "\n  \t\n", none, "", 0},
      {{"-a", "-v"}, kHeading + "/nonexistent/fenko/a\xff file 4 0 -2\n", none, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = run_swapoff(c.args, c.proc_swaps);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    EXPECT_TRUE(r.fenced.empty());
  }
}

TEST(Swapoff, Disables) {
  skip_unless_root();
  // The rows vary the layout: blanks or tabs, a carriage return, an empty line, a lone path,
  // leading blanks and no final newline. Just the first field matters, so
  // "/nonexistent/fenko/single" counts as an area without a type or size.
  const std::string table = kHeading +
                            "/nonexistent/fenko/a partition 100 0 -2\n"
                            "/nonexistent/fenko/b\tfile\t5\t0\t-3\r\n"
                            "\n"
                            "/nonexistent/fenko/single\n"
                            "   /nonexistent/fenko/indented file\n"
                            "/nonexistent/fenko/last file 1 0 -4";
  const std::vector<std::string> listed = {"/nonexistent/fenko/a", "/nonexistent/fenko/b",
                                           "/nonexistent/fenko/single", "/nonexistent/fenko/indented",
                                           "/nonexistent/fenko/last"};
  std::string disabling;
  for (const auto& p : listed) disabling += "swapoff: disabling swap on " + p + "\n";
  std::string failures;
  // EINVAL is error 22 on Linux, which gives the number at the end of each line.
  for (const auto& p : listed) failures += "swapoff: " + p + ": Invalid argument (os error 22)\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int error;
    std::string out;
    std::string err;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"all, in table order", {"-a"}, 0, "", "", listed},
      {"all, verbose", {"-a", "-v"}, 0, disabling, "", listed},
      {"DEVICES are ignored with -a", {"-a", "/nonexistent/fenko/operand"}, 0, "", "", listed},
      {"all, failures reported", {"-a"}, EINVAL, "", failures, listed},
      {"devices in the order given",
       {"/nonexistent/fenko/y", "/nonexistent/fenko/x"},
       0,
       "",
       "",
       {"/nonexistent/fenko/y", "/nonexistent/fenko/x"}},
      {"devices, verbose, failing",
       {"-v", "/nonexistent/fenko/sdb2", "/nonexistent/fenko/sdc2"},
       EINVAL,
       "swapoff: disabling swap on /nonexistent/fenko/sdb2\nswapoff: disabling swap on "
       "/nonexistent/fenko/sdc2\n",
       "swapoff: /nonexistent/fenko/sdb2: Invalid argument (os error 22)\n"
       "swapoff: /nonexistent/fenko/sdc2: Invalid argument (os error 22)\n",
       {"/nonexistent/fenko/sdb2", "/nonexistent/fenko/sdc2"}},
      {"a device not in the table is still tried",
       {"/nonexistent/fenko/elsewhere"},
       ENOENT,
       "",
       "swapoff: /nonexistent/fenko/elsewhere: No such file or directory (os error 2)\n",
       {"/nonexistent/fenko/elsewhere"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_swapoff(c.args, table, c.error);
    // The status is 0 even where each call fails; failures appear on standard error and the
    // remaining areas are still tried.
    fenko::testing::expect_result(r, c.out, c.err, 0);
    EXPECT_EQ(swapoff_calls(r), c.calls);
  }
}

TEST(Swapoff, PathWithZeroByteIsNotPassedOn) {
  skip_unless_root();
  // The length is given because a string built from a plain literal would end at the zero byte.
  // The row has 35 bytes: 22 for the path with its zero byte, 12 for " file 4 0 -2" and one
  // newline. The lengths 50 and 59 below are counted the same way and must change with the texts.
  auto r = run_swapoff({"-a", "-v"}, kHeading + std::string("/nonexistent/fenko/a\0b file 4 0 -2\n", 35) +
                                         "/nonexistent/fenko/c file 4 0 -2\n");
  fenko::testing::expect_result(
      r,
      std::string("swapoff: disabling swap on /nonexistent/fenko/a\0b\n", 50) +
          "swapoff: disabling swap on /nonexistent/fenko/c\n",
      std::string("swapoff: /nonexistent/fenko/a\0b: path contains a zero byte\n", 59), 0);
  // A C string ends at the first zero byte, so passing the first path on would name
  // /nonexistent/fenko/a, a different file. The verbose line still comes out for it, and the next
  // row is still handled.
  EXPECT_EQ(swapoff_calls(r), std::vector<std::string>{"/nonexistent/fenko/c"});
}

TEST(Swapoff, Help) {
  skip_unless_root();
  auto r = run_swapoff({"--help"}, kHeading + "/nonexistent/fenko/a file 4 0 -2\n");
  fenko::testing::expect_result(r,
                                "Disable devices and files for paging and swapping\n"
                                "\n"
                                "Usage: qzswapoff [OPTIONS] [DEVICES]...\n"
                                "\n"
                                "Arguments:\n"
                                "  [DEVICES]...  Swap devices/files to disable\n"
                                "\n"
                                "Options:\n"
                                "  -a, --all      Disable all swap areas\n"
                                "  -v, --verbose  Verbose output\n"
                                "  -h, --help     Print help\n",
                                "", 0);
  EXPECT_TRUE(r.fenced.empty());
}

TEST(Swapoff, UsageErrors) {
  skip_unless_root();
  // An unknown option, repeated flags and a value given to a flag. The table used below has an
  // active area, so an -a accepted by mistake would leave a recorded call.
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-a", "-a"}, {"-v", "-v", "/nonexistent/fenko/a"}, {"--all=yes"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto r = run_swapoff(args, kHeading + "/nonexistent/fenko/a file 4 0 -2\n");
    fenko::testing::expect_usage_error(r);
    EXPECT_TRUE(r.fenced.empty());
  }
}

}  // namespace
