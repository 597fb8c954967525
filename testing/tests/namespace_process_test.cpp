/*
 * Starts helper processes in namespaces of their own and checks them from outside, through their
 * entries under the test's /proc. One test follows a process through its whole life: its name,
 * namespace links and open descriptors while it runs, then its complete disappearance once the
 * object is destroyed. The other checks that unsuitable options are refused with an exception.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "fenko/testing/expect.hpp"
#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/process.hpp"

namespace {

using namespace fenko::testing;

std::string proc_text(pid_t pid, const std::string& rel) {
  return read_bytes("/proc/" + std::to_string(pid) + "/" + rel);
}

TEST(NamespaceProcess, OwnNamespacesNameAndDescriptors) {
  skip_unless_root();
  TempDir dir;
  const std::string kept_path = dir.write("kept", "");
  const int kept = ::open(kept_path.c_str(), O_RDONLY | O_CLOEXEC);
  // Both descriptors refer to the same file, and only the first is listed in the options, so the
  // list alone must decide which one survives.
  const int dropped = ::open(kept_path.c_str(), O_RDONLY);  // not close-on-exec, still closed
  ASSERT_GE(kept, 3);
  ASSERT_GE(dropped, 3);
  pid_t pid;
  {
    // The name holds an escape byte to show that it is kept raw; at 12 bytes it fits the kernel's
    // limit of 15.
    NamespaceProcess p({.namespaces = CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID,
                        .hostname = "fixture-host",
                        .comm = "fixture\x1bname",
                        .own_proc = true,
                        .descriptors = {kept}});
    pid = p.pid();
    EXPECT_EQ(proc_text(pid, "comm"), "fixture\x1bname\n");
    for (const char* kind : {"uts", "ipc", "net", "mnt", "pid"}) {
      SCOPED_TRACE(kind);
      EXPECT_NE(p.ns_link(kind), own_ns_link(kind));
      EXPECT_EQ(p.ns_link(kind), std::filesystem::read_symlink("/proc/" + p.id() + "/ns/" + kind).string());
    }
    // No user namespace was requested, so this link must still match the test's own.
    EXPECT_EQ(p.ns_link("user"), own_ns_link("user"));
    // Its own /proc: it is process 1 there.
    EXPECT_TRUE(std::filesystem::exists("/proc/" + p.id() + "/root/proc/1/comm"));
    // The root link leads into the process's own mount namespace, where the mounted /proc numbers
    // processes by its PID namespace.
    EXPECT_EQ(proc_text(pid, "root/proc/1/comm"), "fixture\x1bname\n");
    std::set<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + p.id() + "/fd"))
      fds.insert(entry.path().filename().string());
    EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2", std::to_string(kept)}));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + p.id() + "/fd/0"), "/dev/null");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + p.id() + "/fd/" + std::to_string(kept)), kept_path);
  }
  errno = 0;
  // Signal 0 only checks for existence, and it would still succeed on a zombie, so ESRCH shows
  // that the destructor also reaped the process.
  EXPECT_EQ(::kill(pid, 0), -1);  // gone, not a zombie
  EXPECT_EQ(errno, ESRCH);
  ::close(kept);
  ::close(dropped);
}

TEST(NamespaceProcess, RefusesWhatWouldChangeTheTestsOwnNamespaces) {
  // A hostname needs a UTS namespace to go with it, just as own_proc in the next case needs a PID
  // namespace beside the mount one.
  EXPECT_THROW(NamespaceProcess({.hostname = "x"}), std::invalid_argument);
  EXPECT_THROW(NamespaceProcess({.namespaces = CLONE_NEWNS, .own_proc = true}), std::invalid_argument);
  EXPECT_THROW(NamespaceProcess({.namespaces = CLONE_NEWUSER}), std::invalid_argument);
  // Sixteen characters leave no room for the terminator in the kernel's 16-byte name.
  EXPECT_THROW(NamespaceProcess({.comm = std::string(16, 'x')}), std::invalid_argument);
  EXPECT_THROW(NamespaceProcess({.descriptors = {1}}), std::invalid_argument);
}

}  // namespace
