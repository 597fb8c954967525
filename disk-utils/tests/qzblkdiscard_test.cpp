// blkdiscard: announcements, the range checks, the exact request and range
// record through the syscall fence (on files of a tmpfs the test mounted).
// Real discards and zero-outs on a loop device are in the device test file.
#include <gtest/gtest.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "block_fixture.hpp"
#include "fenko/testing.hpp"

namespace {
using fenko::testing::Case;
using fenko::testing::expect_cases;
using fenko::testing::expect_result;
using fenko::testing::FenceRule;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::with_path;

// 2^64 - 1. The largest whole-device case expects kMax - 511, which is 2^64 - 512, the highest
// multiple of 512 that fits in 64 bits.
constexpr std::uint64_t kMax = UINT64_MAX;

// The path behind "@" is missing, so each -n case that exits with 0 also shows that the
// announcement is made without opening the device. The last three cases drop -n to pin the order
// of steps: the range check, then the verbose line, then the open.
TEST(Blkdiscard, NoActAndRangeChecks) {
  // Offsets round down and lengths round up to 512, and the limits apply to the rounded values.
  // Length 2^64 - 512 is accepted, but one byte more would round up to 2^64 and is refused. Offset
  // 511 becomes 0, so it still fits with that length, while offset 512 brings the end to exactly
  // 2^64 and fails. Offset 2^64 - 1 becomes 2^64 - 512, which leaves room for length 0 but not for
  // length 1, since that rounds to 512.
  const std::vector<Case> cases = {
      {"whole device, device missing",
       {"-n", "@"},
       "blkdiscard: @: would discarding full device bytes from offset 0\n",
       "",
       0},
      {"rounding",
       {"-n", "-o", "1000", "-l", "1000", "@"},
       "blkdiscard: @: would discarding 1024 bytes from offset 512\n",
       "",
       0},
      {"aligned values unchanged",
       {"-n", "-o", "1024", "-l", "512", "@"},
       "blkdiscard: @: would discarding 512 bytes from offset 1024\n",
       "",
       0},
      {"length zero",
       {"-n", "-l", "0", "@"},
       "blkdiscard: @: would discarding 0 bytes from offset 0\n",
       "",
       0},
      {"zeroing wins",
       {"-n", "-z", "-s", "@"},
       "blkdiscard: @: would zeroing full device bytes from offset 0\n",
       "",
       0},
      {"secure",
       {"-n", "-s", "-l", "1", "@"},
       "blkdiscard: @: would secure discarding 512 bytes from offset 0\n",
       "",
       0},
      {"long options",
       {"--no-act", "--zeroout", "--offset=4097", "--length=4096", "@"},
       "blkdiscard: @: would zeroing 4096 bytes from offset 4096\n",
       "",
       0},
      {"verbose adds nothing to no-act",
       {"-v", "-n", "--secure", "@"},
       "blkdiscard: @: would secure discarding full device bytes from offset 0\n",
       "",
       0},
      {"largest length that rounds",
       {"-n", "-l", "18446744073709551104", "@"},
       "blkdiscard: @: would discarding 18446744073709551104 bytes from offset 0\n",
       "",
       0},
      {"largest range",
       {"-n", "-o", "511", "-l", "18446744073709551104", "@"},
       "blkdiscard: @: would discarding 18446744073709551104 bytes from offset 0\n",
       "",
       0},
      {"empty range at the top",
       {"-n", "-o", "18446744073709551615", "-l", "0", "@"},
       "blkdiscard: @: would discarding 0 bytes from offset 18446744073709551104\n",
       "",
       0},
      {"length with no multiple of 512",
       {"-n", "-l", "18446744073709551105", "@"},
       "",
       "blkdiscard: @: range too large\n",
       1},
      {"largest length",
       {"-n", "-z", "-l", "18446744073709551615", "@"},
       "",
       "blkdiscard: @: range too large\n",
       1},
      {"offset plus length",
       {"-n", "-o", "512", "-l", "18446744073709551104", "@"},
       "",
       "blkdiscard: @: range too large\n",
       1},
      {"rounded range passes 2^64",
       {"-n", "-o", "18446744073709551615", "-l", "1", "@"},
       "",
       "blkdiscard: @: range too large\n",
       1},
      {"checked before the open",
       {"-v", "-l", "18446744073709551615", "@"},
       "",
       "blkdiscard: @: range too large\n",
       1},
      {"open failure", {"-l", "512", "@"}, "", "blkdiscard: @: No such file or directory (os error 2)\n", 1},
      {"verbose line comes before the open",
       {"-v", "-s", "@"},
       "blkdiscard: @: secure discarding full device bytes from offset 0\n",
       "blkdiscard: @: No such file or directory (os error 2)\n",
       1},
  };
  TempDir tmp;
  // Nothing creates this file, so the runs without -n that pass the range check end in "No such
  // file or directory".
  expect_cases("qzblkdiscard", with_path(cases, tmp.file("missing")));
}

// /dev/null opens for writing but does not know the block requests, so it answers ENOTTY (25) and
// the error line shows which request was chosen. With both -z and -s that is BLKZEROOUT, in
// agreement with the announcement. A refused request leaves the opening verbose line in place but
// prints no "complete" line.
TEST(Blkdiscard, KernelRefusals) {
  TempDir tmp;
  const std::vector<Case> cases = {
      {"not a block device",
       {"/dev/null"},
       "",
       "blkdiscard: /dev/null: BLKDISCARD ioctl failed: Inappropriate ioctl for device (os error 25)\n",
       1},
      {"the request named is the one sent",
       {"-z", "-s", "-v", "-l", "4096", "/dev/null"},
       "blkdiscard: /dev/null: zeroing 4096 bytes from offset 0\n",
       "blkdiscard: /dev/null: BLKZEROOUT ioctl failed: Inappropriate ioctl for device (os error 25)\n",
       1},
      {"secure",
       {"-s", "/dev/null"},
       "",
       "blkdiscard: /dev/null: BLKSECDISCARD ioctl failed: Inappropriate ioctl for device (os error 25)\n",
       1},
      {"a directory does not open for writing",
       {"@"},
       "",
       "blkdiscard: @: Is a directory (os error 21)\n",
       1},
  };
  // Here "@" is the temporary directory itself. Opening it for writing fails with EISDIR, so the
  // message carries no request name.
  expect_cases("qzblkdiscard", with_path(cases, tmp.path()));
}

TEST(Blkdiscard, UsageErrors) {
  // 18446744073709551616 is 2^64, one more than the largest value a 64-bit number holds, so it is
  // refused as an argument with a usage error. By contrast 2^64 - 1 parses and fails later with
  // "range too large". A repeated flag and a second device are usage errors too.
  fenko::testing::expect_usage_errors("qzblkdiscard", {
                                                          {},
                                                          {"-n"},
                                                          {"-o", "-5", "/dev/x"},
                                                          {"-l", "abc", "/dev/x"},
                                                          {"-n", "-n", "/dev/x"},
                                                          {"-l", "18446744073709551616", "/dev/x"},
                                                          {"/dev/x", "/dev/y"},
                                                          {"--version", "/dev/x"},
                                                      });
}

TEST(Blkdiscard, Help) {
  // The offset shows a default and the length does not, because leaving out --length differs from
  // giving 0: without it the full device is announced, while "-l 0" announces 0 bytes.
  fenko::testing::expect_help(
      "qzblkdiscard",
      "Discard sectors on a device\n\n"
      "Usage: qzblkdiscard [OPTIONS] <DEVICE>\n\n"
      "Arguments:\n"
      "  <DEVICE>  Block device\n\n"
      "Options:\n"
      "  -o, --offset <OFFSET>  Byte offset into the device [default: 0]\n"
      "  -l, --length <LENGTH>  Number of bytes to discard\n"
      "  -s, --secure           Perform a secure discard\n"
      "  -z, --zeroout          Zero-fill the block range\n"
      "  -n, --no-act           Don't actually discard; just print what would happen\n"
      "  -v, --verbose          Verbose output\n"
      "  -h, --help             Print help\n");
}

// The range record sent with a request: first byte, then length.
struct Range {
  // Both fields are in bytes, not sectors: a device of 2048 sectors gives a length of 1048576.
  std::uint64_t start;
  std::uint64_t length;
  // Lets EXPECT_EQ compare the optional returned by range_of with a plain Range. An empty optional
  // is unequal to any Range, so a record of the wrong size fails the test.
  bool operator==(const Range&) const = default;
};

// Reads the two native-order 64-bit values out of the captured bytes. A buffer that is not exactly
// 16 bytes gives nullopt, which also keeps both copies inside the buffer. memcpy is used because
// the bytes need not be aligned for a 64-bit read.
std::optional<Range> range_of(const fenko::testing::FencedCall& call) {
  if (call.buffer.size() != 16) return std::nullopt;
  Range r{};
  std::memcpy(&r.start, call.buffer.data(), 8);
  std::memcpy(&r.length, call.buffer.data() + 8, 8);
  return r;
}

// Builds one rule for each of the three requests the tool can send, so a wrongly chosen request is
// also caught and shows up in the recorded call. With error 0 the tool sees success; another errno
// is what it gets as the reason for a refusal. Arguments count from 0, so buffer_arg 2 is the
// pointer after the descriptor and the request, and 16 bytes cover start and length.
std::vector<FenceRule> discard_fence(int error = 0) {
  std::vector<FenceRule> rules;
  for (unsigned long request : {BLKDISCARD, BLKSECDISCARD, BLKZEROOUT})
    rules.push_back(
        {.syscall = "ioctl", .ioctl_request = request, .error = error, .buffer_arg = 2, .buffer_len = 16});
  return rules;
}

// Requests that must not reach the kernel are stopped by the fence; the
// device is a file on a tmpfs mounted over the test's directory, which the
// kernel would refuse anyway.
TEST(Blkdiscard, RequestAndRangeThroughTheFence) {
  // The fixture mounts a tmpfs, which an ordinary user may not do.
  skip_unless_root();
  // One successful run: request is compared with the ioctl's request argument and range with the
  // record it points to. These are the values after rounding, so "-o 1000 -l 1000" expects {512,
  // 1024}.
  struct FencedCase {
    std::string name;
    std::vector<std::string> args;
    std::string size;  // /sys/class/block/{name}/size; empty: none
    unsigned long request;
    Range range;
    std::string out;
  };
  // Without -l the length is the size attribute times 512: "2048" gives 1048576, and " +16 " gives
  // 8192 because blanks and a plus sign are accepted. A missing attribute or one such as "2048
  // sectors" gives length 0, and the request is still sent. An explicit "-l 0" stays 0 even though
  // the attribute says 2048. The offset is not subtracted, so "-o 4096" keeps the full 1048576.
  // The largest attribute, 2^55 - 1, gives 2^64 - 512.
  const std::vector<FencedCase> cases = {
      {"rounded range", {"-o", "1000", "-l", "1000", "@"}, "", BLKDISCARD, {512, 1024}, ""},
      {"aligned range", {"-o", "1024", "-l", "512", "@"}, "", BLKDISCARD, {1024, 512}, ""},
      {"length zero", {"-l", "0", "@"}, "2048\n", BLKDISCARD, {0, 0}, ""},
      {"secure discard", {"-s", "-l", "4096", "@"}, "", BLKSECDISCARD, {0, 4096}, ""},
      {"zero-out", {"-z", "-o", "8192", "-l", "4096", "@"}, "", BLKZEROOUT, {8192, 4096}, ""},
      {"zeroing wins over secure", {"-s", "-z", "-l", "4096", "@"}, "", BLKZEROOUT, {0, 4096}, ""},
      {"whole device, verbose",
       {"-v", "@"},
       "2048\n",
       BLKDISCARD,
       {0, 1048576},
       "blkdiscard: @: discarding full device bytes from offset 0\nblkdiscard: @: discarding complete\n"},
      {"whole device from an offset is not shortened",
       {"-o", "4096", "@"},
       "2048\n",
       BLKDISCARD,
       {4096, 1048576},
       ""},
      {"whole device, secure, verbose",
       {"--secure", "--verbose", "@"},
       " +16 \n",
       BLKSECDISCARD,
       {0, 8192},
       "blkdiscard: @: secure discarding full device bytes from offset 0\nblkdiscard: @: secure discarding "
       "complete\n"},
      {"zeroing verbose",
       {"-z", "-v", "-l", "1", "@"},
       "",
       BLKZEROOUT,
       {0, 512},
       "blkdiscard: @: zeroing 512 bytes from offset 0\nblkdiscard: @: zeroing complete\n"},
      {"no size attribute", {"@"}, "", BLKDISCARD, {0, 0}, ""},
      {"size attribute not a number", {"-o", "512", "@"}, "2048 sectors\n", BLKDISCARD, {512, 0}, ""},
      {"largest whole device", {"@"}, "36028797018963967\n", BLKDISCARD, {0, kMax - 511}, ""},
  };
  TempDir tmp;
  // The last component must match the "fakedisk" key used for the size attribute below, since the
  // tool finds the size by that name.
  const std::string device = tmp.file("fakedisk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file holds 4096 bytes, yet the whole-device cases expect lengths such as 1048576 or 0.
    // This shows that the length comes from the size attribute and not from the file.
    RunOptions o = block_fixture::fenced_tmpfs(tmp, {{"fakedisk", std::string(4096, 'x')}}, discard_fence());
    o.args = with_path(c.args, device);
    // The tree is set up even for an empty size, so that such a case runs with no entry for
    // fakedisk at all.
    o.trees["/sys/class/block"] = {};
    if (!c.size.empty()) o.trees["/sys/class/block"]["fakedisk/size"] = c.size;
    auto r = run("qzblkdiscard", o);
    expect_result(r, with_path(c.out, device), "", 0);
    // Exactly one request is expected for each run. The assertion has to stop the test here
    // because the next two lines index the first call.
    ASSERT_EQ(r.fenced.size(), 1u);
    EXPECT_EQ(r.fenced[0].args[1], c.request);
    EXPECT_EQ(range_of(r.fenced[0]), c.range);
  }
}

// Covers two ways to fail after the device name is accepted: the request is answered with an
// error, or the length taken from the size attribute makes the range too large and no request goes
// out.
TEST(Blkdiscard, FailuresThroughTheFence) {
  skip_unless_root();
  // error is the errno the fence answers with, and calls is how many requests must have reached
  // it: 1 when the request is refused, 0 when the range check stops the run first.
  struct FencedCase {
    std::string name;
    std::vector<std::string> args;
    std::string size;
    int error;
    std::string out;
    std::string err;
    std::size_t calls;
  };
  // An attribute of 2^55 sectors is exactly 2^64 bytes and does not fit. One sector less gives
  // 2^64 - 512, which fits alone but not after offset 1024. With -v the whole-device case still
  // prints its announcement before "range too large", unlike an explicit length, which is checked
  // before anything is printed.
  const std::vector<FencedCase> cases = {
      {"discard refused",
       {"@"},
       "2048\n",
       EOPNOTSUPP,
       "",
       "blkdiscard: @: BLKDISCARD ioctl failed: Operation not supported (os error 95)\n",
       1},
      {"zero-out refused, verbose",
       {"-v", "-z", "-s", "-l", "512", "@"},
       "",
       EIO,
       "blkdiscard: @: zeroing 512 bytes from offset 0\n",
       "blkdiscard: @: BLKZEROOUT ioctl failed: Input/output error (os error 5)\n",
       1},
      {"secure discard refused",
       {"-s", "-o", "4096", "@"},
       "8\n",
       EINVAL,
       "",
       "blkdiscard: @: BLKSECDISCARD ioctl failed: Invalid argument (os error 22)\n",
       1},
      {"whole device past 2^64 bytes",
       {"-v", "@"},
       "36028797018963968\n",
       0,
       "blkdiscard: @: discarding full device bytes from offset 0\n",
       "blkdiscard: @: range too large\n",
       0},
      {"whole device from an offset past 2^64 bytes",
       {"-o", "1024", "@"},
       "36028797018963967\n",
       0,
       "",
       "blkdiscard: @: range too large\n",
       0},
  };
  TempDir tmp;
  const std::string device = tmp.file("fakedisk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the two cases with error 0 a request would be answered with success, so a missed range
    // check would show as a wrong status as well as a wrong call count.
    RunOptions o = block_fixture::fenced_tmpfs(tmp, {{"fakedisk", ""}}, discard_fence(c.error));
    o.args = with_path(c.args, device);
    o.trees["/sys/class/block"] = {};
    if (!c.size.empty()) o.trees["/sys/class/block"]["fakedisk/size"] = c.size;
    auto r = run("qzblkdiscard", o);
    expect_result(r, with_path(c.out, device), with_path(c.err, device), 1);
    // Tells a refusal by the fence from a failure before the request, which the exit status of 1
    // alone cannot do.
    EXPECT_EQ(r.fenced.size(), c.calls);
  }
}

}  // namespace
