// The runner: arguments, environment, standard descriptors, status, signals,
// the time limit, the pseudo-terminal, private namespaces and dropped
// privileges, shown with the probe program.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

// Each call starts the program anew with its own copy of the options, so a test can change one
// option and call again.
ft::RunResult probe(ft::RunOptions o) {
  return ft::run_path(probe_path(), o);
}

ft::RunOptions with_args(std::vector<std::string> args) {
  ft::RunOptions o;
  o.args = std::move(args);
  return o;
}

TEST(Run, ArgumentsAndArgv0) {
  // The empty last argument must arrive as an argument of its own, printed as "[]", and the one
  // with a space must not be split.
  ft::RunOptions o = with_args({"args", "a b", ""});
  auto r = probe(o);
  EXPECT_EQ(r.out, std::string("[") + probe_path() + "]\n[args]\n[a b]\n[]\n");
  o.argv0 = "/some/where/name";
  EXPECT_EQ(probe(o).out, "[/some/where/name]\n[args]\n[a b]\n[]\n");
  // An empty argument 0 is a chosen value, unlike an unset one, for which the path of the program
  // stands in.
  o.argv0 = "";
  EXPECT_EQ(probe(o).out, "[]\n[args]\n[a b]\n[]\n");
}

TEST(Run, DefaultAndChosenEnvironment) {
  auto r = probe(with_args({"env"}));
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> lines;
  // The condition sets nl on each pass before the body uses it, and the loop ends when no newline
  // is left.
  for (std::size_t start = 0, nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(r.out.substr(start, nl - start));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("PATH=/tmp/fenko-empty-")) << lines[0];
  EXPECT_EQ(lines[1], "LC_ALL=C");
  EXPECT_EQ(lines[2], "NO_COLOR=1");
  // Past the three fixed variables only sanitizer options such as ASAN_OPTIONS may follow. The
  // length assertion above must come first, since it guards the indexes 0 to 2.
  for (std::size_t i = 3; i < lines.size(); ++i)
    EXPECT_TRUE(lines[i].find("SAN_OPTIONS=") != std::string::npos);

  ft::RunOptions o = with_args({"env"});
  // A chosen environment replaces the default one entirely: PATH, LC_ALL and NO_COLOR are gone,
  // and a variable with an empty value is kept.
  o.env = std::vector<std::string>{"A=1", "B="};
  EXPECT_EQ(probe(o).out, "A=1\nB=\n");
}

TEST(Run, OutputErrorAndStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
    int status, signal;
  };
  // An exit gives its status and signal 0, a death by signal gives status -1 and the signal
  // number. Status 125 is also what a failed setup returns, but a program that exits with it by
  // itself must cause no test failure.
  std::vector<Case> cases = {
      {{"say", "to out\n", "to err\n"}, "to out\n", "to err\n", 0, 0},
      {{"exit", "3"}, "", "", 3, 0},
      {{"exit", "125"}, "", "", 125, 0},
      {{"signal", std::to_string(SIGTERM)}, "", "", -1, SIGTERM},
      {{"signal", std::to_string(SIGPIPE)}, "", "", -1, SIGPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto r = probe(with_args(c.args));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_FALSE(r.timed_out);
  }
}

TEST(Run, LargeInputAndOutputDoNotDeadlock) {
  // The input is 3 MiB and each output at least 1 MiB, far more than a pipe holds by default. A
  // runner that wrote all input before reading any output would block for good, with the program
  // blocked on its own writes. The probe's count, 3145728, is 3 * 1048576, so all the input
  // arrived.
  ft::RunOptions o = with_args({"flood", "1048576"});
  o.stdin_data = std::string(3 << 20, 'i');
  auto r = probe(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 1048576u);
  EXPECT_EQ(r.err.size(), 1048576u + std::string("read 3145728\n").size());
  EXPECT_TRUE(r.err.ends_with("read 3145728\n"));
}

TEST(Run, ProgramThatIgnoresItsInput) {
  ft::RunOptions o = with_args({"exit", "4"});
  // 1 MiB does not fit in a default pipe, so the runner is still writing when the program exits
  // and its write meets a pipe without a reader.
  o.stdin_data = std::string(1 << 20, 'i');
  EXPECT_EQ(probe(o).status, 4);  // and the test process is not killed by SIGPIPE
}

TEST(Run, StandardInputSources) {
  ft::TempDir dir;
  ft::RunOptions o = with_args({"cat"});
  o.stdin_data = "piped\n";
  EXPECT_EQ(probe(o).out, "piped\n");
  // Without data or a file the program sees the end of its input at once, rather than the input of
  // the test process.
  o.stdin_data.clear();
  EXPECT_EQ(probe(o).out, "");
  o.stdin_file = dir.write("in", "from a file\n");
  EXPECT_EQ(probe(o).out, "from a file\n");
}

TEST(Run, ClosedDescriptors) {
  ft::RunOptions o = with_args({"fds"});
  // Descriptors 3 to 7 must be closed, which shows that the runner's own pipes do not leak into
  // the program. The report is read from standard error because the second run closes standard
  // output.
  EXPECT_EQ(probe(o).err, "0:open\n1:open\n2:open\n3:closed\n4:closed\n5:closed\n6:closed\n7:closed\n");
  o.stdin_closed = true;
  o.stdout_closed = true;
  EXPECT_EQ(probe(o).err, "0:closed\n1:closed\n2:open\n3:closed\n4:closed\n5:closed\n6:closed\n7:closed\n");
}

TEST(Run, SigchldIgnoredOnRequest) {
  ft::RunOptions o = with_args({"sigchld"});
  EXPECT_EQ(probe(o).out, "default\n");
  o.sigchld_ignored = true;
  EXPECT_EQ(probe(o).out, "ignored\n");
}

TEST(Run, WorkingDirectory) {
  ft::TempDir dir;
  ft::RunOptions o = with_args({"cwd"});
  o.cwd = dir.path();
  EXPECT_EQ(probe(o).out, dir.path() + "\n");
}

// The umask and the file size limit reach the program; a write past the
// limit fails instead of ending it.
TEST(Run, UmaskAndFileSizeLimit) {
  ft::TempDir dir;
  ft::RunOptions o;
  // The shell prints the umask as 0027, then tries to write ten bytes against a limit of four:
  // "0123" lands in the file, the rest fails and printf returns 1. By default the signal SIGXFSZ
  // would end the shell at that write, and the last echo would print nothing.
  o.args = {"-c", "umask; printf 0123456789 >f 2>/dev/null; echo $?"};
  o.cwd = dir.path();
  o.umask = 027;
  o.file_size_limit = 4;
  auto r = ft::run_path("/bin/sh", o);
  EXPECT_EQ(r.out, "0027\n1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ft::read_bytes(dir.file("f")), "0123");
}

// Standard output on a file of the test's; the combinations with another
// standard output are refused.
TEST(Run, StdoutFile) {
  ft::TempDir dir;
  ft::RunOptions o = with_args({"say", "to the file", "err"});
  // "longer text" and "to the file" are both 11 bytes long, so writing from the start without
  // truncation leaves exactly " before" behind.
  o.stdout_file = dir.write("out", "longer text before");
  const auto r = probe(o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(ft::read_bytes(dir.file("out")), "to the file before");  // written over, not emptied
  // Writes to /dev/full fail with ENOSPC, yet standard error must still be collected.
  o.stdout_file = "/dev/full";
  EXPECT_EQ(probe(o).err, "err");
  for (int other = 0; other < 3; ++other) {
    SCOPED_TRACE(other);
    // A fresh copy for each pass keeps stdout_file set and adds just one conflicting option to it.
    ft::RunOptions both = o;
    both.pty = other == 0;
    both.stdout_closed = other == 1;
    both.stdout_reader_gone = other == 2;
    EXPECT_THROW(probe(both), std::invalid_argument);
  }
}

// The address-space limit holds for the program: a mapping past it fails.
TEST(Run, AddressSpaceLimit) {
  // AddressSanitizer cannot start within such a limit.
  if (ft::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  // The limit is 256 MiB: the small mapping fits below it and the large one does not. The last run
  // repeats the large mapping without a limit, to show that the limit alone made it fail.
  ft::RunOptions o = with_args({"map", "64"});
  o.address_space_limit = std::uint64_t{256} << 20;
  EXPECT_EQ(probe(o).out, "mapped\n");
  o.args = {"map", "512"};
  EXPECT_EQ(probe(o).out, "ENOMEM\n");
  o.address_space_limit.reset();
  EXPECT_EQ(probe(o).out, "mapped\n");
}

TEST(Run, TimeLimitKillsTheProgram) {
  ft::RunOptions o = with_args({"hang"});
  o.timeout = std::chrono::milliseconds(300);
  auto r = probe(o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, -1);
  // SIGKILL cannot be caught or ignored, so the program ends whatever it does; timed_out tells
  // this case from a SIGKILL sent by someone else.
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(Run, PseudoTerminal) {
  ft::RunOptions o = with_args({"tty"});
  o.pty = true;
  // 33 by 101 is not a usual default size, so the probe can only report it if the options reached
  // the terminal.
  o.rows = 33;
  o.cols = 101;
  o.stdin_data = "typed\n";
  auto r = probe(o);
  EXPECT_EQ(r.status, 0);
  // The terminal echoes the input (as soon as it is written, usually before
  // the program's first line) and turns "\n" into "\r\n" on output.
  const std::string line = "tty=111 size=33x101 ctty=yes leader=yes\r\n";
  EXPECT_THAT(r.out, ::testing::AnyOf("typed\r\n" + line + "got typed\r\n", line + "typed\r\ngot typed\r\n"));
  EXPECT_EQ(r.err, "");
}

TEST(Run, MissingProgramIsAHarnessFailure) {
  ft::RunResult r;
  // The macro expects exactly one non-fatal failure with this text and keeps it from failing the
  // test. The result is declared outside so that it can still be checked afterwards.
  EXPECT_NONFATAL_FAILURE(r = ft::run_path("/nonexistent/program", {}),
                          "setup failed: exec /nonexistent/program");
  EXPECT_EQ(r.status, 125);
}

// These tests mount, enter namespaces or change ids, which needs root. A skip in SetUp keeps the
// test body from running at all.
class Namespaces : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

TEST_F(Namespaces, FilesOverProcFiles) {
  // /proc/mounts is a link to self/mounts: the fixture goes over the file
  // the link resolves to in the child, which is the program's own.
  const std::string table = "fixture / tmpfs rw 0 0\n";
  const std::string swaps = "Filename\tType\tSize\tUsed\tPriority\n";
  // Whichever name the fixture is given under, the program must see it through both names.
  for (const std::string target : {"/proc/self/mounts", "/proc/mounts"}) {
    SCOPED_TRACE(target);
    ft::RunOptions o = with_args({"read", "/proc/mounts"});
    o.files[target] = table;
    o.files["/proc/swaps"] = swaps;
    EXPECT_EQ(probe(o).out, table);
    o.args = {"read", "/proc/self/mounts"};
    EXPECT_EQ(probe(o).out, table);
    o.args = {"read", "/proc/swaps"};
    EXPECT_EQ(probe(o).out, swaps);
  }
  // Nothing leaks out of the child's namespace.
  EXPECT_NE(ft::read_bytes("/proc/self/mounts"), table);
}

TEST_F(Namespaces, TreesOverDirectories) {
  ft::RunOptions o = with_args({"tree", "/sys/block"});
  // The form of an entry decides what is made: a name ending in "/" is an empty directory,
  // contents starting with "->" are a symbolic link, and the rest are files whose parent
  // directories are made as needed.
  o.trees["/sys/block"] = {
      {"loop7/", ""}, {"sda/size", "2048\n"}, {"sda/queue/zoned", "none\n"}, {"vdb", "->../devices/x/vdb"}};
  o.trees["/proc/sys/dev"] = {{"cdrom/info", "abc"}};
  auto r = probe(o);
  EXPECT_EQ(r.err, "");
  // readdir order on a fresh tmpfs is newest first.
  std::string listing = r.out;
  for (const std::string line : {"loop7/\n", "sda/\n", "sda/size (5)\n", "sda/queue/\n",
                                 "sda/queue/zoned (5)\n", "vdb -> ../devices/x/vdb\n"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  }
  // The loop finds each expected line in whatever order it came; the count of six then rules out
  // further entries.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 6);
  o.args = {"read", "/proc/sys/dev/cdrom/info"};
  EXPECT_EQ(probe(o).out, "abc");
}

TEST_F(Namespaces, FileInsideATree) {
  ft::RunOptions o = with_args({"read", "/etc/fstab"});
  o.trees["/etc"] = {{"fstab", "from the tree\n"}};
  // Both fixtures cover the same path, so the order of the mounts matters: a tree mounted after
  // the file would hide it.
  o.files["/etc/fstab"] = "bound over the tree\n";
  EXPECT_EQ(probe(o).out, "bound over the tree\n");
}

TEST_F(Namespaces, SetupFailuresAreHarnessFailures) {
  struct Case {
    const char* name;
    ft::RunOptions options;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"missing file target",
                   {},
                   "setup failed: bind a fixture over /nonexistent/file: No such file or directory"});
  // The options are filled in after the push, through back(), so this must stay directly below the
  // case it belongs to.
  cases.back().options.files["/nonexistent/file"] = "x";
  cases.push_back(
      {"missing tree root", {}, "setup failed: mount tmpfs on /nonexistent/dir: No such file or directory"});
  cases.back().options.trees["/nonexistent/dir"] = {{"a", "b"}};
  cases.push_back(
      {"unreadable stdin file", {}, "setup failed: open /nonexistent/in: No such file or directory"});
  cases.back().options.stdin_file = "/nonexistent/in";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe would print "ran" if it started, so the empty output below proves that the run
    // stopped during setup.
    c.options.args = {"say", "ran", ""};
    ft::RunResult r;
    EXPECT_NONFATAL_FAILURE(r = probe(c.options), c.message);
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.out, "");  // the program never ran
  }
}

TEST_F(Namespaces, NewNamespacesOfTheChild) {
  // The probe lists its namespace links ("ipc -> ipc:[4026531839]").
  const auto own_link = [](const std::string& kind) {
    // The link text holds the namespace's number, read here in the test process. The child's
    // listing has the same line only if it shares that namespace.
    return kind + " -> " + std::filesystem::read_symlink("/proc/self/ns/" + kind).string() + "\n";
  };
  ft::RunOptions o = with_args({"tree", "/proc/self/ns"});
  o.new_namespaces = CLONE_NEWIPC | CLONE_NEWUTS;
  const std::string links = probe(o).out;
  EXPECT_EQ(links.find(own_link("ipc")), std::string::npos) << links;
  EXPECT_EQ(links.find(own_link("uts")), std::string::npos) << links;
  EXPECT_NE(links.find(own_link("net")), std::string::npos) << links;
  // With no files or trees to mount, the child stays in the mount namespace of the test.
  EXPECT_NE(links.find(own_link("mnt")), std::string::npos) << links;
  o.new_namespaces = CLONE_NEWNET;
  EXPECT_EQ(probe(o).out.find(own_link("net")), std::string::npos);
  o.new_namespaces = CLONE_NEWPID;
  EXPECT_THROW(probe(o), std::invalid_argument);
}

TEST(Run, TreesNeverCoverProcOrTheRoot) {
  // This test does not ask for root, so the refusal has to come from checking the options, not
  // from a mount that fails. Not everything below /proc is refused: another test covers
  // /proc/sys/dev.
  for (const std::string root : {"/", "/proc", "/proc/", "/proc/self"}) {
    SCOPED_TRACE(root);
    ft::RunOptions o = with_args({"say", "ran", ""});
    o.trees[root] = {};
    EXPECT_THROW(probe(o), std::invalid_argument);
  }
}

TEST_F(Namespaces, DropPrivileges) {
  ft::TempDir dir;
  // The file belongs to root and has mode 0600, so user 65534 gets EACCES where root could read
  // it.
  std::string secret = dir.write("secret", "x", 0600);
  ft::RunOptions o = with_args({"ids"});
  o.drop_privileges = true;
  EXPECT_EQ(probe(o).out, "uid=65534 gid=65534 groups=0\n");
  o.args = {"read", secret};
  auto r = probe(o);
  EXPECT_EQ(r.out, "EACCES\n");
  EXPECT_EQ(r.status, 1);
}

// A checkout below a directory the unprivileged user cannot enter (a home
// of mode 0700): the run reaches the program through its reachable path, and
// argument 0 is what the test gave.
TEST_F(Namespaces, DropPrivilegesFromAClosedDirectory) {
  ft::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  const std::string closed = dir.file("fenko_probe");
  std::filesystem::copy_file(probe_path(), closed);
  // The program itself may be run by everyone, so only the closed directory stands in the way.
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  const std::string path = ft::reachable_path(closed);
  ft::RunOptions o = with_args({"ids"});
  o.drop_privileges = true;
  ft::expect_result(ft::run_path(path, o), "uid=65534 gid=65534 groups=0\n", "", 0);
  o.args = {"args"};
  // Without argv0 the program sees the reachable path; the next run sets argv0 and sees the closed
  // one, though the same file is run.
  ft::expect_result(ft::run_path(path, o), "[" + path + "]\n[args]\n", "", 0);
  o.argv0 = closed;
  ft::expect_result(ft::run_path(path, o), "[" + closed + "]\n[args]\n", "", 0);
}

}  // namespace

namespace {

// Both runs hold more than any start-up (a sanitizer runtime's included), so
// their peaks differ by the 64 MiB between them.
TEST(Run, PeakResidentSize) {
  const auto small = probe(with_args({"touch", "32"}));
  const auto large = probe(with_args({"touch", "96"}));
  ASSERT_EQ(small.status, 0);
  ASSERT_EQ(large.status, 0);
  EXPECT_GT(small.peak_rss_kib, 0);
  // The difference should be 64 MiB, or 65536 KiB; the two bounds, 61440 and 69632 KiB, allow 4
  // MiB either way.
  EXPECT_GE(large.peak_rss_kib - small.peak_rss_kib, 60 * 1024)
      << small.peak_rss_kib << " " << large.peak_rss_kib;
  EXPECT_LT(large.peak_rss_kib - small.peak_rss_kib, 68 * 1024)
      << small.peak_rss_kib << " " << large.peak_rss_kib;
}

}  // namespace
