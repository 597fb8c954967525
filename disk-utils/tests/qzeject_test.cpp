// eject: the requests and their argument through the syscall fence, on files
// of a tmpfs the test mounted; the default drive from a fake CD-ROM
// information table and a fake /dev in a private mount namespace. Unfenced
// runs use only /dev/null and paths that do not exist.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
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

// Both requests stopped before they reach the kernel.
std::vector<FenceRule> tray_fence(int error = 0) {
  // One rule per request, and both are installed whichever one a case expects, so a wrong request
  // is recorded too instead of reaching a device. With error 0 the program sees success; another
  // value is the errno it gets.
  return {{.syscall = "ioctl", .ioctl_request = CDROMEJECT, .error = error},
          {.syscall = "ioctl", .ioctl_request = CDROMCLOSETRAY, .error = error}};
}

TEST(Eject, WithoutTheFence) {
  // Verbose prints the device line before the path is looked up, so it appears even for a missing
  // device. /dev/null exists and can be opened but is no drive, so the kernel answers ENOTTY (25).
  // With -T and -t together the message speaks of closing the tray: -t decides.
  const std::vector<Case> cases = {
      {"missing device", {"/nonexistent/sr0"}, "", "eject: device '/nonexistent/sr0' does not exist\n", 1},
      {"missing device, verbose",
       {"-v", "/nonexistent/sr0"},
       "eject: device is /nonexistent/sr0\n",
       "eject: device '/nonexistent/sr0' does not exist\n",
       1},
      {"refused by the kernel",
       {"/dev/null"},
       "",
       "eject: eject: /dev/null: Inappropriate ioctl for device (os error 25)\n",
       1},
      {"refused, verbose",
       {"--verbose", "/dev/null"},
       "eject: device is /dev/null\n",
       "eject: eject: /dev/null: Inappropriate ioctl for device (os error 25)\n",
       1},
      {"close refused",
       {"-T", "-t", "/dev/null"},
       "",
       "eject: close tray: /dev/null: Inappropriate ioctl for device (os error 25)\n",
       1},
  };
  expect_cases("qzeject", cases);
}

TEST(Eject, UsageErrors) {
  // A repeated flag, an unknown one and a second operand are refused. The long form of -t is
  // --trayclose, so --close is unknown, and there is no version option.
  fenko::testing::expect_usage_errors("qzeject", {
                                                     {"-t", "-t", "/dev/null"},
                                                     {"-x", "/dev/null"},
                                                     {"/dev/null", "/dev/zero"},
                                                     {"--version"},
                                                     {"-V"},
                                                     {"--close", "/dev/null"},
                                                 });
}

TEST(Eject, Help) {
  fenko::testing::expect_help("qzeject",
                              "Eject removable media\n\n"
                              "Usage: qzeject [OPTIONS] [DEVICE]\n\n"
                              "Arguments:\n"
                              "  [DEVICE]  Device or mount point\n\n"
                              "Options:\n"
                              "  -d, --default     Eject CD/DVD using the default drive\n"
                              "  -T, --traytoggle  Toggle tray (close if open, open if closed)\n"
                              "  -t, --trayclose   Close the tray\n"
                              "  -v, --verbose     Verbose output\n"
                              "  -h, --help        Print help\n");
}

TEST(Eject, RequestsThroughTheFence) {
  skip_unless_root();
  // A case pairs the errno returned by the fence with the output, the exit status and the one
  // request that must have been sent.
  struct FencedCase {
    std::string name;
    std::vector<std::string> args;
    int error;
    std::string out;
    std::string err;
    int status;
    unsigned long request;
  };
  // The "@" stands for the temporary directory. Without -v a success prints nothing. With -v the
  // second line is printed only after the request has succeeded, so the refused case shows the
  // device line alone. -T without -t sends the eject request; the tray's state is not asked for,
  // since that would not change the single request counted below.
  const std::vector<FencedCase> cases = {
      {"eject", {"@/drive"}, 0, "", "", 0, CDROMEJECT},
      {"eject, verbose",
       {"-v", "@/drive"},
       0,
       "eject: device is @/drive\neject: eject: @/drive\n",
       "",
       0,
       CDROMEJECT},
      {"toggle alone ejects", {"-T", "@/drive"}, 0, "", "", 0, CDROMEJECT},
      {"default flag with a device uses the device",
       {"--default", "--traytoggle", "-v", "@/drive"},
       0,
       "eject: device is @/drive\neject: eject: @/drive\n",
       "",
       0,
       CDROMEJECT},
      {"close",
       {"-t", "-v", "@/drive"},
       0,
       "eject: device is @/drive\neject: close tray: @/drive\n",
       "",
       0,
       CDROMCLOSETRAY},
      {"close with toggle", {"--trayclose", "-T", "@/drive"}, 0, "", "", 0, CDROMCLOSETRAY},
      {"a mount point is opened like any path",
       {"-v", "@/media/"},
       0,
       "eject: device is @/media/\neject: eject: @/media/\n",
       "",
       0,
       CDROMEJECT},
      {"a link is followed", {"@/link"}, 0, "", "", 0, CDROMEJECT},
      {"eject refused, verbose",
       {"-v", "@/drive"},
       EIO,
       "eject: device is @/drive\n",
       "eject: eject: @/drive: Input/output error (os error 5)\n",
       1,
       CDROMEJECT},
      {"close refused",
       {"-t", "@/drive"},
       ENOMEDIUM,
       "",
       "eject: close tray: @/drive: No medium found (os error 123)\n",
       1,
       CDROMCLOSETRAY},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty regular files are enough as drives because the fence answers the ioctl. The name
    // ending in a slash is a directory and "->drive" a link to the first entry.
    RunOptions o = block_fixture::fenced_tmpfs(tmp, {{"drive", ""}, {"media/", ""}, {"link", "->drive"}},
                                               tray_fence(c.error));
    // The same replacement is made in the arguments and in both expected texts, so the messages
    // must repeat the path as it was given, the trailing slash of "@/media/" included.
    o.args = with_path(c.args, tmp.path());
    auto r = run("qzeject", o);
    expect_result(r, with_path(c.out, tmp.path()), with_path(c.err, tmp.path()), c.status);
    // Exactly one call: after a refusal no second request may be tried. As an ASSERT it also
    // protects the indexing that follows.
    ASSERT_EQ(r.fenced.size(), 1u);
    // The arguments are those of ioctl(): descriptor, request, value. Index 1 is therefore the
    // request and index 2 the value, which must be 0.
    EXPECT_EQ(r.fenced[0].args[1], c.request);
    EXPECT_EQ(r.fenced[0].args[2], 0u);
  }
}

TEST(Eject, OpenRefused) {
  skip_unless_root();
  TempDir tmp;
  // The program runs without privileges here and has to be able to search the directory; the
  // refusal is meant to come from the file's mode 0600.
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  const std::string drive = tmp.write("drive", "", 0600);
  // In these texts "@" is replaced by the path of the drive file itself, not by the directory.
  const std::vector<Case> cases = {
      {"eject", {drive}, "", "eject: eject: @: Permission denied (os error 13)\n", 1},
      {"close tray",
       {"-t", "-v", drive},
       "eject: device is @\n",
       "eject: close tray: @: Permission denied (os error 13)\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = c.args;
    o.drop_privileges = true;
    // The open fails before any request, but with the fence in place a request would be recorded,
    // which gives the empty list checked below its meaning.
    o.fence = tray_fence();
    auto r = run("qzeject", o);
    expect_result(r, with_path(c.out, drive), with_path(c.err, drive), c.status);
    EXPECT_TRUE(r.fenced.empty());
  }
}

// Without DEVICE the drive comes from /proc/sys/dev/cdrom/info; /dev is a
// fake tree holding only the drives named here, and the fence is on.
TEST(Eject, DefaultDrive) {
  skip_unless_root();
  // The start of the kernel's table. Cases that use it show that lines before "drive name:" are
  // passed over.
  const std::string kHead = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n";
  // A case describes the table, the entries of /dev, the run and its result; calls is the number
  // of requests that must reach the fence.
  struct DriveCase {
    std::string name;
    std::optional<std::string> info;  // no value: no cdrom directory at all
    std::map<std::string, std::string> dev;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    std::size_t calls;
  };
  // Includes cdrom, the name used when the table yields no drive, so that the fallback can be
  // opened.
  const std::map<std::string, std::string> drives = {{"sr0", ""}, {"sr1", ""}, {"sr2", ""}, {"cdrom", ""}};
  // The drive is the first word between the first and second colon of the first line that begins
  // with "drive name". If that is empty, /dev/cdrom is used and later lines are not tried: "drive
  // name::sr0" gives /dev/cdrom. One byte that is not UTF-8 rejects the whole table. Texts with a
  // zero byte carry their length, 22 for the table, because a plain literal would end at that
  // byte. The name is kept whole, so /dev/sr0 must not be opened in its place.
  const std::vector<DriveCase> cases = {
      {"single drive",
       kHead + "drive name:\t\tsr0\ndrive speed:\t\t48\n",
       drives,
       {"-v"},
       "eject: device is /dev/sr0\neject: eject: /dev/sr0\n",
       "",
       0,
       1},
      {"first of two drives",
       kHead + "drive name:\t\tsr1\tsr0\ndrive speed:\t\t48\t48\n",
       drives,
       {"-v", "-t"},
       "eject: device is /dev/sr1\neject: close tray: /dev/sr1\n",
       "",
       0,
       1},
      {"only the first line counts",
       "drive name:\tsr2\ndrive name:\tsr0\n",
       drives,
       {"-v"},
       "eject: device is /dev/sr2\neject: eject: /dev/sr2\n",
       "",
       0,
       1},
      {"up to the next colon",
       "drive name:sr1:sr0\r\n",
       drives,
       {"-v"},
       "eject: device is /dev/sr1\neject: eject: /dev/sr1\n",
       "",
       0,
       1},
      {"blanks only",
       kHead + "drive name:    \t\ndrive name:\tsr0\n",
       drives,
       {"-v"},
       "eject: device is /dev/cdrom\neject: eject: /dev/cdrom\n",
       "",
       0,
       1},
      {"word after the second colon does not count",
       "drive name::sr0\n",
       drives,
       {"-v"},
       "eject: device is /dev/cdrom\neject: eject: /dev/cdrom\n",
       "",
       0,
       1},
      {"line must begin with the words",
       " drive name:\tsr0\nDrive name:\tsr1\n",
       drives,
       {"-v"},
       "eject: device is /dev/cdrom\neject: eject: /dev/cdrom\n",
       "",
       0,
       1},
      {"last line without newline",
       "drive speed: 1\ndrive name: sr2",
       drives,
       {"-v"},
       "eject: device is /dev/sr2\neject: eject: /dev/sr2\n",
       "",
       0,
       1},
      {"table not UTF-8",
       "drive name:\tsr0\xff\n",
       drives,
       {"-v"},
       "eject: device is /dev/cdrom\neject: eject: /dev/cdrom\n",
       "",
       0,
       1},
      {"no table",
       std::nullopt,
       drives,
       {"-v"},
       "eject: device is /dev/cdrom\neject: eject: /dev/cdrom\n",
       "",
       0,
       1},
      {"no table and no /dev/cdrom",
       std::nullopt,
       {{"sr0", ""}},
       {},
       "",
       "eject: device '/dev/cdrom' does not exist\n",
       1,
       0},
      {"listed drive missing",
       "drive name:\tsr3\n",
       drives,
       {"-v"},
       "eject: device is /dev/sr3\n",
       "eject: device '/dev/sr3' does not exist\n",
       1,
       0},
      {"zero byte in the drive name: the drive before it is not used",
       std::string("drive name:\tsr0\0x\tsr1\n", 22),
       drives,
       {"-v"},
       std::string("eject: device is /dev/sr0\0x\n", 28),
       std::string("eject: device '/dev/sr0\0x' does not exist\n", 42),
       1,
       0},
      {"default flag changes nothing",
       "drive name:\tsr0\n",
       drives,
       {"-d", "-v"},
       "eject: device is /dev/sr0\neject: eject: /dev/sr0\n",
       "",
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = c.args;
    // The empty tree is set up in every case and hides the machine's own table. Without it the
    // case with no table would depend on the drives of the host.
    o.trees["/proc/sys/dev"] = {};
    // Creates the cdrom directory together with the file; without a value neither exists.
    if (c.info) o.trees["/proc/sys/dev"]["cdrom/info"] = *c.info;
    o.trees["/dev"] = c.dev;
    o.fence = tray_fence();
    auto r = run("qzeject", o);
    expect_result(r, c.out, c.err, c.status);
    ASSERT_EQ(r.fenced.size(), c.calls);
    // Looking for "-t" is enough because no case in this table uses the long option.
    const bool close = std::find(c.args.begin(), c.args.end(), "-t") != c.args.end();
    // Cases that fail before the request have no recorded call, so there is no element 0 to look
    // at.
    if (c.calls == 1) {
      EXPECT_EQ(r.fenced[0].args[1], close ? CDROMCLOSETRAY : CDROMEJECT);
    }
  }
}

}  // namespace
