// Programs that change something do the whole change when their standard
// output is a pipe whose reader has already gone: what they were asked to do
// is done, the status is the one the work gives, and nothing is said about
// the lost output. Programs that only show stop quietly with status 0.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::FenceRule;
using fenko::testing::read_bytes;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

// Options for a run whose standard output is a pipe with no reader left, so that writing to it
// fails; callers add input, environment or fence themselves.
RunOptions gone(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.stdout_reader_gone = true;
  return o;
}

// err is compared whole, so a complaint about the lost output fails the check just as a wrong
// status does.
void expect_quiet_success(const RunResult& r, const std::string& err = "") {
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.status, 0);
}

// Each writer is judged by bytes at known offsets in its image, not by its status alone, since a
// program stopped by the closed pipe could leave the work half done.
TEST(ClosedPipe, ImageWritersFinishTheirWork) {
  TempDir dir;
  const std::string swap = dir.file("swap.img");
  fenko::testing::make_sparse(swap, 1 << 20);
  auto r = fenko::testing::run("qzmkswap", gone({"-L", "old", swap}));
  expect_quiet_success(r);
  // The signature ends the first 4096-byte page: 4096 - 10 = 4086.
  EXPECT_EQ(read_bytes(swap, 4086, 10), "SWAPSPACE2");

  r = fenko::testing::run("qzswaplabel", gone({"-L", "new", swap}));
  expect_quiet_success(r, "swaplabel: label set to 'new'\n");
  // The length is given because a plain literal would stop at the NUL, and the NUL shows where the
  // new label ends.
  EXPECT_EQ(read_bytes(swap, 1024 + 28, 4), std::string("new\0", 4));

  const std::string minix = dir.file("minix.img");
  fenko::testing::make_sparse(minix, 1 << 20);
  r = fenko::testing::run("qzmkfs_minix", gone({minix}));
  expect_quiet_success(r, "mkfs.minix: 1024 blocks of 1024 bytes, max size 1 MiB\n");
  EXPECT_EQ(read_bytes(minix, 1024 + 16, 2), "\x7F\x13");

  const std::string bfs = dir.file("bfs.img");
  // No image is made beforehand, so the program has to create it at its full size of 64 blocks,
  // 32768 bytes.
  r = fenko::testing::run("qzmkfs_bfs", gone({"-V", bfs, "64"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(bfs, 0, 4), "\xCE\xFA\xAD\x1B");
  EXPECT_EQ(read_bytes(bfs).size(), 64u * 512);

  const std::string cramfs = dir.file("cramfs.img");
  r = fenko::testing::run("qzmkfs_cramfs", gone({"-v", dir.path(), cramfs}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(cramfs, 0, 4), "\x45\x3D\xCD\x28");

  const std::string disk = dir.file("disk.img");
  fenko::testing::make_sparse(disk, 8 << 20);
  RunOptions o = gone({disk});
  o.stdin_data = "start=2048, size=4096, type=83\n";
  r = fenko::testing::run("qzsfdisk", o);
  expect_quiet_success(
      r, "sfdisk: read 1 partition(s) from script\nsfdisk: wrote partition table to " + disk + "\n");
  EXPECT_EQ(read_bytes(disk, 510, 2), "\x55\xAA");
  // The first table entry begins at 446 and holds its type at byte 4; the script's type=83 is read
  // as hexadecimal.
  EXPECT_EQ(read_bytes(disk, 446 + 4, 1), "\x83");
}

// A front end starts another program, found through PATH, which has to do its work although the
// output is lost.
TEST(ClosedPipe, FrontEndsStillStartTheBuilder) {
  TempDir dir;
  const std::string image = dir.file("minix.img");
  fenko::testing::make_sparse(image, 1 << 20);
  RunOptions o = gone({"-t", "minix", image});
  o.env = std::vector<std::string>{"PATH=" + fenko::testing::commands_dir(), "LC_ALL=C"};
  auto r = fenko::testing::run("qzmkfs", o);
  expect_quiet_success(r, "mkfs.minix: 1024 blocks of 1024 bytes, max size 1 MiB\n");
  EXPECT_EQ(read_bytes(image, 1024 + 16, 2), "\x7F\x13");

  const std::string log = dir.file("log");
  // A small checker that logs its first argument and exits with 4. PATH will hold just this
  // directory, so the script keeps to the shell's built-in echo and exit.
  dir.write("fsck.probe", "#!/bin/sh\necho \"$1\" >" + log + "\nexit 4\n", 0755);
  o = gone({"-t", "probe", "dev1"});
  o.env = std::vector<std::string>{"PATH=" + dir.path(), "LC_ALL=C"};
  r = fenko::testing::run("qzfsck", o);
  EXPECT_EQ(r.err, "");
  // The checker's own status, passed on by qzfsck.
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(read_bytes(log), "dev1\n");
}

TEST(ClosedPipe, RequestsStillReachTheKernel) {
  skip_unless_root("a private mount namespace");
  TempDir dir;
  // The table lists /nonexistent/fenko/on as active but not the x used below; swapoff is expected
  // to make two requests all the same.
  const std::string swaps =
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/nonexistent/fenko/on partition 4 0 -2\n";
  const std::vector<FenceRule> swap_fence = {{.syscall = "swapon", .error = 0, .string_arg = 0},
                                             {.syscall = "swapoff", .error = 0, .string_arg = 0}};

  RunOptions o = gone({"-v", "/nonexistent/fenko/a", "/nonexistent/fenko/b"});
  o.files["/proc/swaps"] = swaps;
  o.fence = swap_fence;
  auto r = fenko::testing::run("qzswapon", o);
  expect_quiet_success(r);
  // Asserted rather than expected, because the next line indexes the second record.
  ASSERT_EQ(r.fenced.size(), 2u);
  EXPECT_EQ(r.fenced[1].text, "/nonexistent/fenko/b");

  // The replaced /proc/swaps and the fence carry over from the run before.
  o.args = {"-v", "/nonexistent/fenko/on", "/nonexistent/fenko/x"};
  r = fenko::testing::run("qzswapoff", o);
  expect_quiet_success(r);
  ASSERT_EQ(r.fenced.size(), 2u);
  EXPECT_EQ(r.fenced[1].syscall, "swapoff");
  EXPECT_EQ(r.fenced[1].text, "/nonexistent/fenko/x");

  // The device and the mount point are files on a tmpfs of the test's own,
  // which the kernel would refuse anyway; the fence stops the requests.
  o = gone({"-v", dir.file("disk")});
  o.trees[dir.path()] = {{"disk", std::string(4096, 'x')}, {"mnt/", ""}, {"drive", ""}};
  // sysfs counts in 512-byte sectors, so 8 matches the 4096-byte file.
  o.trees["/sys/class/block"] = {{"disk/size", "8\n"}};
  // BLKDISCARD takes two 64-bit numbers, start and length, hence 16 bytes.
  o.fence = {
      {.syscall = "ioctl", .ioctl_request = BLKDISCARD, .error = 0, .buffer_arg = 2, .buffer_len = 16}};
  r = fenko::testing::run("qzblkdiscard", o);
  expect_quiet_success(r);
  EXPECT_EQ(r.fenced.size(), 1u);

  o.args = {"-v", dir.file("mnt")};
  // FITRIM takes three 64-bit numbers, start, length and minimum length, hence 24 bytes.
  o.fence = {{.syscall = "ioctl", .ioctl_request = FITRIM, .error = 0, .buffer_arg = 2, .buffer_len = 24}};
  r = fenko::testing::run("qzfstrim", o);
  expect_quiet_success(r);
  EXPECT_EQ(r.fenced.size(), 1u);

  o.args = {"-v", dir.file("drive")};
  o.fence = {{.syscall = "ioctl", .ioctl_request = CDROMEJECT, .error = 0}};
  r = fenko::testing::run("qzeject", o);
  expect_quiet_success(r);
  EXPECT_EQ(r.fenced.size(), 1u);
}

TEST(ClosedPipe, ListersStopQuietly) {
  TempDir dir;
  const std::string disk = dir.file("disk.img");
  fenko::testing::make_sparse(disk, 1 << 20);
  for (const auto& [program, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"qzsfdisk", {"-l", disk}}, {"qzsfdisk", {"-d", disk}}, {"qzlosetup", {}}}) {
    // The trace names the program alone, so the -l and -d runs of qzsfdisk look alike in a failure
    // message.
    SCOPED_TRACE(program);
    auto r = fenko::testing::run(program, gone(args));
    expect_quiet_success(r);
  }
}

}  // namespace
