// fstrim: real runs only on /dev/null and on paths that do not exist; every
// trim that could succeed is stopped by the syscall fence and runs on a tmpfs
// the test mounted, with a fake mount table for "-a".
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "block_fixture.hpp"
#include "fenko/testing.hpp"

namespace {
using fenko::testing::Case;
using fenko::testing::expect_result;
using fenko::testing::FenceRule;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::with_path;

// The length sent when -l is absent. It appears in the expected messages as 18446744073709551615.
constexpr std::uint64_t kMax = UINT64_MAX;

TEST(Fstrim, WithoutTheFence) {
  // Having nothing to trim is the failure that gives status 1. A path that cannot be opened or
  // that refuses the request is reported on standard error, but the status stays 0. Options such
  // as -o do not stand in for a mount point.
  const std::vector<Case> cases = {
      {"nothing to trim", {}, "", "fstrim: no mountpoint specified (use -a for all)\n", 1},
      {"options but nothing to trim",
       {"-v", "-o", "4096"},
       "",
       "fstrim: no mountpoint specified (use -a for all)\n",
       1},
      {"missing path",
       {"/nonexistent/mnt"},
       "",
       "fstrim: /nonexistent/mnt: No such file or directory (os error 2)\n",
       0},
      {"device node refuses the request",
       {"-v", "/dev/null"},
       "",
       "fstrim: /dev/null: FITRIM ioctl failed: Inappropriate ioctl for device (os error 25)\n",
       0},
  };
  expect_cases("qzfstrim", cases);
}

TEST(Fstrim, UsageErrors) {
  // The numbers must be whole, not negative and fit in 64 bits: 18446744073709551616 is one more
  // than the largest value. The paths do not exist, so nothing could be trimmed even if a case
  // were accepted.
  fenko::testing::expect_usage_errors("qzfstrim", {
                                                      {"-o", "x", "/nonexistent"},
                                                      {"-l", "-1", "/nonexistent"},
                                                      {"-m", "1.5", "/nonexistent"},
                                                      {"-a", "-a"},
                                                      {"/nonexistent/a", "/nonexistent/b"},
                                                      {"--version"},
                                                      {"-l", "18446744073709551616", "/nonexistent"},
                                                  });
}

TEST(Fstrim, Help) {
  fenko::testing::expect_help(
      "qzfstrim",
      "Discard unused blocks on a mounted filesystem\n\n"
      "Usage: qzfstrim [OPTIONS] [MOUNTPOINT]\n\n"
      "Arguments:\n"
      "  [MOUNTPOINT]  Mountpoint or device\n\n"
      "Options:\n"
      "  -o, --offset <OFFSET>    Offset in bytes from which to start trimming [default: 0]\n"
      "  -l, --length <LENGTH>    Maximum extent length for trim operations\n"
      "  -m, --minimum <MINIMUM>  Minimum discard extent (bytes) [default: 0]\n"
      "  -v, --verbose            Verbose output\n"
      "  -a, --all                Trim all mounted filesystems\n"
      "  -h, --help               Print help\n");
}

// The fstrim_range record: start, len, minlen.
struct Record {
  std::uint64_t start;
  std::uint64_t len;
  std::uint64_t minlen;
  // Lets the test compare a decoded record with an expected one in a single EXPECT_EQ.
  bool operator==(const Record&) const = default;
};

std::optional<Record> record_of(const fenko::testing::FencedCall& call) {
  // A buffer of another length gives no value. The comparison with an expected record then fails,
  // instead of the copies below reading past the end.
  if (call.buffer.size() != sizeof(fstrim_range)) return std::nullopt;
  Record r{};
  // The fields are copied out as bytes, since the captured buffer need not be aligned for 64-bit
  // access. They lie at offsets 0, 8 and 16.
  std::memcpy(&r.start, call.buffer.data(), 8);
  std::memcpy(&r.len, call.buffer.data() + 8, 8);
  std::memcpy(&r.minlen, call.buffer.data() + 16, 8);
  return r;
}

// The fenced FITRIM returns without touching the record, so the length the
// program reports is the one it sent.
std::vector<FenceRule> trim_fence(int error = 0) {
  // Argument 2 of the ioctl is the pointer to the record, and 24 bytes are its three 64-bit
  // fields. The length has to match sizeof(fstrim_range), or record_of() returns nothing.
  return {{.syscall = "ioctl", .ioctl_request = FITRIM, .error = error, .buffer_arg = 2, .buffer_len = 24}};
}

// Shared set-up for the fenced runs: three directories and a file on the mounted tmpfs, with "@"
// in the arguments replaced by its path. A nonzero error makes each FITRIM fail with that errno.
RunOptions fenced(const TempDir& tmp, const std::vector<std::string>& args, int error = 0) {
  RunOptions o = block_fixture::fenced_tmpfs(
      tmp, {{"home/", ""}, {"srv/", ""}, {"boot/", ""}, {"file", "data"}}, trim_fence(error));
  o.args = with_path(args, tmp.path());
  return o;
}

TEST(Fstrim, OnePathThroughTheFence) {
  skip_unless_root();
  // The records are those the program must send, in order; an empty list means that no request may
  // be made.
  struct FencedCase {
    std::string name;
    std::vector<std::string> args;
    int error;
    std::string out;
    std::string err;
    std::vector<Record> records;
  };
  // Offset, length and minimum reach the kernel as typed: 4097, 1000 and 3 are not rounded to a
  // block size. Without options the record is 0, kMax, 0. A length of 0 is sent too and reported
  // as 0 bytes. The summary line is printed with or without -v. The kind of file is not checked,
  // so a regular file gets the request as well.
  const std::vector<FencedCase> cases = {
      {"whole filesystem",
       {"@/home"},
       0,
       "fstrim: @/home: 18446744073709551615 bytes were trimmed\n",
       "",
       {{0, kMax, 0}}},
      {"verbose changes nothing",
       {"-v", "@/home"},
       0,
       "fstrim: @/home: 18446744073709551615 bytes were trimmed\n",
       "",
       {{0, kMax, 0}}},
      {"values unrounded",
       {"-o", "4097", "-l", "1000", "-m", "3", "@/home"},
       0,
       "fstrim: @/home: 1000 bytes were trimmed\n",
       "",
       {{4097, 1000, 3}}},
      {"long options",
       {"--offset=1", "--length=0", "--minimum=18446744073709551615", "@/srv/"},
       0,
       "fstrim: @/srv/: 0 bytes were trimmed\n",
       "",
       {{1, 0, kMax}}},
      {"a regular file opens too",
       {"@/file"},
       0,
       "fstrim: @/file: 18446744073709551615 bytes were trimmed\n",
       "",
       {{0, kMax, 0}}},
      {"request refused",
       {"-l", "8", "@/boot"},
       EOPNOTSUPP,
       "",
       "fstrim: @/boot: FITRIM ioctl failed: Operation not supported (os error 95)\n",
       {{0, 8, 0}}},
      {"open failure", {"@/none"}, 0, "", "fstrim: @/none: No such file or directory (os error 2)\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    auto r = run("qzfstrim", fenced(tmp, c.args, c.error));
    // Status 0 in all cases, the refused request and the failed open included; those show only on
    // standard error.
    expect_result(r, with_path(c.out, tmp.path()), with_path(c.err, tmp.path()), 0);
    // Stops the test if the counts differ, because the loop below uses one index for both lists.
    ASSERT_EQ(r.fenced.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(r.fenced[i].args[1], FITRIM);
      EXPECT_EQ(record_of(r.fenced[i]), c.records[i]);
    }
  }
}

// "-a" walks a fake mount table in a private mount namespace, with the fence.
TEST(Fstrim, AllMountedFilesystems) {
  skip_unless_root();
  // Here the number of requests is checked and not their contents; the reported lengths in the
  // output show what was sent.
  struct TableCase {
    std::string name;
    std::vector<std::string> args;
    std::string table;
    std::string out;
    std::string err;
    std::size_t calls;
  };
  // Skipped are "/" and mount points whose text begins with /proc, /sys or /dev. That is a
  // comparison of bytes, not of path parts, so /system, /devices and /procfs are skipped too,
  // whatever their filesystem type. Lines with fewer than two fields are passed over. Escapes such
  // as \040 are not decoded and are looked up as written. The lengths 43 and 44 keep the zero
  // bytes inside the strings and count "@" as one character, before it is replaced. A table that
  // is not UTF-8 yields no mount points, even from its valid first line.
  const std::vector<TableCase> cases = {
      {"filter by byte prefix",
       {"-a"},
       "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\ntmpfs /dev/shm tmpfs rw 0 0\n/dev/sda2 @/home ext4 "
       "rw 0 0\n"
       "sysfs /sys sysfs rw 0 0\nbinfmt /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\ncg /sys/fs/cgroup "
       "cgroup2 rw 0 0\n"
       "x /system ext4 rw 0 0\ny /devices ext4 rw 0 0\nz /procfs ext4 rw 0 0\n",
       "fstrim: @/home: 18446744073709551615 bytes were trimmed\n",
       "",
       1},
      {"operand ignored, order kept, duplicates trimmed twice",
       {"-a", "-l", "4096", "@/boot"},
       "/dev/sdb @/srv ext4 rw 0 0\nsingle\n\n/dev/sda2 @/home ext4 rw 0 0\n/dev/sda2 @/home ext4 rw 0 0\n",
       "fstrim: @/srv: 4096 bytes were trimmed\nfstrim: @/home: 4096 bytes were trimmed\n"
       "fstrim: @/home: 4096 bytes were trimmed\n",
       "",
       3},
      {"two fields are enough, carriage returns and a last line without newline",
       {"-a"},
       "a @/srv\r\n  \t b \t @/boot \nc @/home",
       "fstrim: @/srv: 18446744073709551615 bytes were trimmed\nfstrim: @/boot: 18446744073709551615 bytes "
       "were "
       "trimmed\nfstrim: @/home: 18446744073709551615 bytes were trimmed\n",
       "",
       3},
      {"failures do not stop the walk",
       {"-a"},
       "a @/with\\040blank ext4 rw 0 0\nb @/missing ext4 rw 0 0\nc @/home ext4 rw 0 0\n",
       "fstrim: @/home: 18446744073709551615 bytes were trimmed\n",
       "fstrim: @/with\\040blank: No such file or directory (os error 2)\n"
       "fstrim: @/missing: No such file or directory (os error 2)\n",
       1},
      {"a zero byte in a mount point: the path before it is not trimmed",
       {"-a"},
       std::string("a @/home\0x ext4 rw 0 0\nb @/srv ext4 rw 0 0\n", 43),
       "fstrim: @/srv: 18446744073709551615 bytes were trimmed\n",
       std::string("fstrim: @/home\0x: path contains a zero byte\n", 44),
       1},
      {"empty table", {"-a", "@/home"}, "", "", "", 0},
      {"table not UTF-8", {"-a"}, "a @/home ext4 rw 0 0\n\xff\n", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    RunOptions o = fenced(tmp, c.args);
    // Replaces the system's mount table for this run, so that -a walks only the lines of the case.
    o.files["/proc/mounts"] = with_path(c.table, tmp.path());
    auto r = run("qzfstrim", o);
    // Even with failures during the walk the status is 0.
    expect_result(r, with_path(c.out, tmp.path()), with_path(c.err, tmp.path()), 0);
    EXPECT_EQ(r.fenced.size(), c.calls);
  }
}

// A FIFO without a writer (a file mounted over one, or the operand) does not
// hold the program up: it opens at once and the request is refused.
TEST(Fstrim, FifoWithoutWriter) {
  skip_unless_root();
  // The FIFO is made in a directory of its own, and the tree mounted for the run reaches it
  // through a link.
  TempDir fifos;
  const std::string fifo = fifos.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TempDir tmp;
  // The fence gives the refusal, ENOTTY, so the program gets the same answer for the FIFO and for
  // the directory home.
  RunOptions o = block_fixture::fenced_tmpfs(tmp, {{"home/", ""}, {"fifo", "->" + fifo}}, trim_fence(ENOTTY));
  o.files["/proc/mounts"] = with_path("a @/fifo ext4 rw 0 0\nb @/home ext4 rw 0 0\n", tmp.path());
  // The same set-up serves both ways to reach the FIFO: as the operand, and as the first mount
  // point of the table.
  const std::vector<std::vector<std::string>> runs = {{"@/fifo"}, {"-a"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    o.args = with_path(args, tmp.path());
    auto r = run("qzfstrim", o);
    const std::string refused = ": FITRIM ioctl failed: Inappropriate ioctl for device (os error 25)\n";
    std::string err = "fstrim: @/fifo" + refused;
    // With -a the second mount point must be reported too, which shows that the walk went on past
    // the FIFO.
    if (args[0] == "-a") err += "fstrim: @/home" + refused;
    expect_result(r, "", with_path(err, tmp.path()), 0);
    // A plain open for reading waits until a FIFO has a writer. There is none here, so a blocking
    // open would end in the time limit.
    EXPECT_FALSE(r.timed_out);
  }
}

TEST(Fstrim, AllWithRefusals) {
  skip_unless_root();
  TempDir tmp;
  // Every request fails with EROFS, here through the long form of -a.
  RunOptions o = fenced(tmp, {"--all"}, EROFS);
  o.files["/proc/mounts"] = with_path("a @/home ext4 rw 0 0\nb @/srv ext4 rw 0 0\n", tmp.path());
  auto r = run("qzfstrim", o);
  expect_result(r, "",
                with_path("fstrim: @/home: FITRIM ioctl failed: Read-only file system (os error 30)\n"
                          "fstrim: @/srv: FITRIM ioctl failed: Read-only file system (os error 30)\n",
                          tmp.path()),
                0);
  // Two requests for two mount points: the first refusal does not end the walk, and neither
  // request is repeated.
  EXPECT_EQ(r.fenced.size(), 2u);
}

}  // namespace
