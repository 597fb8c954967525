// findmnt end to end over a fixture mount table put over /proc/self/mounts in
// the child's private mount namespace.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string row(const std::string& target, const std::string& source, const std::string& type,
                const std::string& options) {
  return pad(target, 25) + " " + pad(source, 25) + " " + pad(type, 10) + " " + options + "\n";
}

const std::string kHeader = "TARGET                    SOURCE                    FSTYPE     OPTIONS\n";
const std::string kLong = "/srv/a/mount/point/longer/than/25";

// Six fields, three fields, an escaped blank, a line that is not UTF-8 with
// good lines after it, a long mount point, "/" as a source, a last line
// without a newline.
const std::string kTable =
    "proc /proc proc rw,nosuid,nodev 0 0\n"
    "/dev/vda1 / ext4 rw,relatime 0 0\n"
    "only three fields\n"
    "/dev/sdb1 /mnt/my\\040disk vfat rw\n"
    "/dev/\xFF /bad ext4 rw 0 0\n"
    "/dev/sdc1 " +
    kLong +
    " xfs ro 0 0\n"
    "/ /bind none rw,bind 0 0\n"
    "tmpfs /tmp/ tmpfs rw";

const std::string kRows =
    row("/proc", "proc", "proc", "rw,nosuid,nodev") + row("/", "/dev/vda1", "ext4", "rw,relatime") +
    row("/mnt/my\\040disk", "/dev/sdb1", "vfat", "rw") + row(kLong, "/dev/sdc1", "xfs", "ro") +
    row("/bind", "/", "none", "rw,bind") + row("/tmp/", "tmpfs", "tmpfs", "rw");

RunOptions with_table(const std::string& table) {
  RunOptions o;
  o.files["/proc/self/mounts"] = table;
  return o;
}

TEST(Findmnt, Listing) {
  skip_unless_root();
  const std::vector<Case> cases = {
      {"whole table in file order", {}, kHeader + kRows, "", 0},
      {"root matches mount point and source",
       {"/"},
       kHeader + row("/", "/dev/vda1", "ext4", "rw,relatime") + row("/bind", "/", "none", "rw,bind"),
       "",
       0},
      {"source proc", {"proc"}, kHeader + row("/proc", "proc", "proc", "rw,nosuid,nodev"), "", 0},
      {"mount point", {"/proc"}, kHeader + row("/proc", "proc", "proc", "rw,nosuid,nodev"), "", 0},
      {"trailing slash differs", {"/proc/"}, kHeader, "", 0},
      {"trailing slash as written", {"/tmp/"}, kHeader + row("/tmp/", "tmpfs", "tmpfs", "rw"), "", 0},
      {"escaped blank as written",
       {"/mnt/my\\040disk"},
       kHeader + row("/mnt/my\\040disk", "/dev/sdb1", "vfat", "rw"),
       "",
       0},
      {"blank not decoded", {"/mnt/my disk"}, kHeader, "", 0},
      {"case matters", {"PROC"}, kHeader, "", 0},
      {"empty target matches nothing", {""}, kHeader, "", 0},
      {"line that is not UTF-8 left out", {"/bad"}, kHeader, "", 0},
      {"json leaves out the header", {"-J"}, kRows, "", 0},
      {"json with a target", {"--json", "proc"}, row("/proc", "proc", "proc", "rw,nosuid,nodev"), "", 0},
      {"list and all change nothing", {"-l", "-A"}, kHeader + kRows, "", 0},
      {"long forms",
       {"--list", "--all", "/"},
       kHeader + row("/", "/dev/vda1", "ext4", "rw,relatime") + row("/bind", "/", "none", "rw,bind"),
       "",
       0},
  };
  fenko::testing::expect_cases("qzfindmnt", cases, with_table(kTable));
}

TEST(Findmnt, EmptyTableStillHasItsHeader) {
  skip_unless_root();
  fenko::testing::expect_cases("qzfindmnt",
                               {{"header alone", {}, kHeader, "", 0}, {"nothing with -J", {"-J"}, "", "", 0}},
                               with_table(""));
}

// A table that cannot be opened: a socket node bound over /proc/self/mounts.
TEST(Findmnt, UnopenableTable) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  const std::string socket_path = dir.file("mounts.sock");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof(addr.sun_path));
  socket_path.copy(addr.sun_path, socket_path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  RunOptions o;
  o.binds["/proc/self/mounts"] = socket_path;
  fenko::testing::expect_cases(
      "qzfindmnt",
      {{"socket", {}, "", "findmnt: No such device or address (os error 6)\n", 1},
       {"socket with -J", {"-J", "/"}, "", "findmnt: No such device or address (os error 6)\n", 1}},
      o);
  ::close(fd);
}

// A tmpfs mounted in the run's own namespace, whose mount point and source
// hold ESC, BEL and U+009B: the kernel writes them as they are, findmnt in the
// table's octal form, and TARGET still names them unescaped.
TEST(Findmnt, ControlCharactersAreEscaped) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  const std::string name =
      "m\x1b]0;t\x07\xc2\x9b"
      "2J";
  const std::string target = dir.file(name);
  const std::string source =
      "src\x1b\x07\xc2\x9b"
      "c";
  fenko::testing::write_tree(dir.path(), {{name + "/", ""}});
  RunOptions o;
  o.mounts[target] = source;
  // Every byte of a control character as "\" and three octal digits; the
  // printed text fills the widths.
  const std::string shown_target = dir.file("m\\033]0;t\\007\\302\\2332J");
  const std::string shown_source = "src\\033\\007\\302\\233c";
  const std::string start =
      pad(shown_target, 25) + " " + pad(shown_source, 25) + " " + pad("tmpfs", 10) + " ";
  std::string first;
  for (const std::string& operand : {target, source}) {
    SCOPED_TRACE(operand);
    o.args = {operand};
    const auto r = fenko::testing::run("qzfindmnt", o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The options are the kernel's own ("rw,relatime,mode=755", ...).
    ASSERT_TRUE(r.out.starts_with(kHeader + start + "rw,")) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n"));
    EXPECT_EQ(r.out.find_first_of("\x1b\x07\xc2"), std::string::npos) << r.out;
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first);
  }
  // The escaped spelling is not the name.
  o.args = {shown_target};
  fenko::testing::expect_result(fenko::testing::run("qzfindmnt", o), kHeader, "", 0);
}

TEST(Findmnt, Help) {
  fenko::testing::expect_help("qzfindmnt",
                              "Find a filesystem\n\n"
                              "Usage: qzfindmnt [OPTIONS] [TARGET]\n\n"
                              "Arguments:\n"
                              "  [TARGET]  Target mountpoint or device\n\n"
                              "Options:\n"
                              "  -l, --list  List mode\n"
                              "  -J, --json  JSON output\n"
                              "  -A, --all   Show all filesystems\n"
                              "  -h, --help  Print help\n");
}

TEST(Findmnt, UsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/", "/proc"}, {"-x"}, {"--list=1"}, {"\xFF"}}) {
    SCOPED_TRACE(args[0]);
    fenko::testing::expect_usage_error(fenko::testing::run("qzfindmnt", args));
  }
}

}  // namespace
