/*
 * Opens one descriptor of each interesting kind, hands them to a helper process and checks how
 * lsfd lists them. The expected rows are built from the test's own descriptors, whose inode
 * numbers and paths are the same in the helper because both refer to the same open files. Output
 * is compared as a set of rows for one PID, so the order of rows is left open. The sockets, pipe
 * and files must stay open until the last run has been checked. A second test covers processes
 * that do not exist and wrong arguments.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using fenko::testing::NamespaceProcess;

// The titles stand over columns of 8, 6, 4 and 10 characters with a blank between them; row() pads
// to the same widths.
const std::string kHeader = "COMMAND  PID    FD   TYPE       NAME\n";

std::set<std::string> rows_of(const std::string& out, pid_t pid) {
  // A set hides repeated lines, so the test also counts the line feeds of the run for one process.
  std::set<std::string> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // COMMAND may be empty or hold blanks: the PID column starts at 9.
    if (line.size() > 9 && line.substr(9, line.find(' ', 9) - 9) == std::to_string(pid))
      rows.insert(line + "\n");
  }
  return rows;
}

std::string row(const std::string& command, pid_t pid, int fd, const std::string& type,
                const std::string& name) {
  return fenko::pad_right(command, 8) + " " + fenko::pad_right(std::to_string(pid), 6) + " " +
         fenko::pad_right(std::to_string(fd), 4) + " " + fenko::pad_right(type, 10) + " " + name + "\n";
}

std::string inode_text(const char* kind, int fd) {
  struct stat st{};
  // For sockets and pipes the number in the link text is the inode that fstat reports.
  EXPECT_EQ(::fstat(fd, &st), 0);
  return std::string(kind) + ":[" + std::to_string(st.st_ino) + "]";
}

TEST(Lsfd, DescriptorsOfAProcess) {
  fenko::testing::TempDir dir;
  int pair[2], pipe_fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  // The peer and the write end are not passed on, but they stay owned here so that they close when
  // the test ends.
  fenko::UniqueFd socket(pair[0]), peer(pair[1]), pipe_r(pipe_fds[0]), pipe_w(pipe_fds[1]);
  fenko::UniqueFd null_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  fenko::UniqueFd event(::eventfd(0, EFD_CLOEXEC));
  const std::string deleted_path = dir.write("gone", "x");
  fenko::UniqueFd deleted(::open(deleted_path.c_str(), O_RDONLY | O_CLOEXEC));
  // Unlinked while still open, so the kernel adds " (deleted)" to the path of the link.
  ASSERT_EQ(::unlink(deleted_path.c_str()), 0);
  const std::string odd_path = dir.write("a\x1b[31mb\xff", "y");
  fenko::UniqueFd odd(::open(odd_path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(socket && pipe_r && null_fd && event && deleted && odd);

  // The name is written as two literals because "\x1bf" would be read as one longer hex escape.
  // The escape character must come out as "?", as it must in the path below, where the byte 0xff
  // becomes U+FFFD.
  NamespaceProcess target(
      {.namespaces = CLONE_NEWUTS,
       .comm = "fd\x1b"
               "fix",
       .descriptors = {socket.get(), pipe_r.get(), null_fd.get(), event.get(), deleted.get(), odd.get()}});
  const std::string command = "fd?fix";
  const pid_t pid = target.pid();
  // Descriptors 0 to 2 of the helper are /dev/null. Character devices are listed as REG too, and
  // an eventfd, whose link is no path, as unknown.
  const std::set<std::string> expected = {
      row(command, pid, 0, "REG", "/dev/null"),
      row(command, pid, 1, "REG", "/dev/null"),
      row(command, pid, 2, "REG", "/dev/null"),
      row(command, pid, socket.get(), "sock", inode_text("socket", socket.get())),
      row(command, pid, pipe_r.get(), "pipe", inode_text("pipe", pipe_r.get())),
      row(command, pid, null_fd.get(), "REG", "/dev/null"),
      row(command, pid, event.get(), "unknown", "anon_inode:[eventfd]"),
      row(command, pid, deleted.get(), "REG", deleted_path + " (deleted)"),
      row(command, pid, odd.get(), "REG", dir.path() + "/a?[31mb\uFFFD"),
  };

  const auto one = fenko::testing::run("qzlsfd", {"-p", target.id()});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "");
  ASSERT_TRUE(one.out.starts_with(kHeader)) << one.out;
  EXPECT_EQ(rows_of(one.out, pid), expected);
  // One header plus one line per expected row: nothing from another process and nothing twice.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1 + static_cast<long>(expected.size()));

  const auto all = fenko::testing::run("qzlsfd");
  EXPECT_EQ(all.status, 0);
  ASSERT_TRUE(all.out.starts_with(kHeader));
  // Other processes come and go, so just the helper's rows are compared here.
  EXPECT_EQ(rows_of(all.out, pid), expected);
}

TEST(Lsfd, MissingProcessAndUsageErrors) {
  fenko::testing::expect_cases(
      "qzlsfd", {
                    {"no such process", {"-p", std::string(fenko::testing::kNoSuchPid)}, kHeader, "", 0},
                    {"process 0", {"--pid=0"}, kHeader, "", 0},
                });
  // 4294967296 is 2^32, one more than 32 bits can hold. Process 0 above is a valid number that
  // merely finds nothing.
  fenko::testing::expect_usage_errors("qzlsfd",
                                      {{"-p", "x"}, {"--pid=-1"}, {"-p", "4294967296"}, {"-p"}, {"extra"}});
}

}  // namespace
