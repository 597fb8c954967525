/*
 * Runs flock on lock files that another process may hold and checks who gets the lock, whether the
 * command runs and which status comes back. LockHolder keeps a competing lock in a forked process
 * for the length of a test, and the Flock fixture supplies the lock file and the command directory
 * for each run. free_now() and the file's content show afterwards that the lock is gone and the
 * file untouched.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::RunOptions;

// The full path, for shell scripts that start flock themselves.
const std::string kFlock = fenko::testing::bin_path("qzflock");

// A helper process that takes its own lock on the file and holds it until it
// is killed and reaped.
class LockHolder {
 public:
  // Returns only once the child has the lock: the child writes one byte to the pipe after flock()
  // succeeds and the parent waits for it. Without this, the program under test could take the lock
  // first.
  LockHolder(const std::string& path, int operation) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      // The child opens the file itself, because a flock() lock belongs to the open file
      // description; one inherited from the parent would be shared with it.
      const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
      if (fd < 0 || ::flock(fd, operation) != 0) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      // The lock lasts as long as the descriptor stays open, so the child sleeps until it is
      // killed.
      for (;;) ::pause();
    }
    ::setpgid(pid_, pid_);
    ::close(ready[1]);
    char c;
    // The parent has closed its own write end, so a child that exits early gives end of file here,
    // a read of 0, instead of blocking forever.
    if (::read(ready[0], &c, 1) != 1) throw std::runtime_error("the helper took no lock");
    ::close(ready[0]);
  }
  // The negative pid addresses the child's process group, which both sides set up after the fork
  // so that it exists whichever runs first. Waiting for the child makes sure its lock is released
  // before the next step.
  ~LockHolder() {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Tries an exclusive lock without waiting; closing the descriptor gives it back. A file that
// cannot be opened also counts as not free.
bool free_now(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

class Flock : public ::testing::Test {
 protected:
  RunOptions options(std::vector<std::string> args) const {
    RunOptions o = path_.options(std::move(args));
    // Bounds a run that waits for a lock it should not wait for.
    o.timeout = std::chrono::milliseconds(10000);
    return o;
  }
  // Must stay before `file_`, whose initializer uses it: members are initialized in the order of
  // their declaration.
  CommandPath path_;
  std::string file_ = path_.dir().write("lock", "keep these bytes\n", 0644);
};

// Against an exclusive lock, -n fails at once with EAGAIN and the command does not start. With -u
// no lock is needed, so the command runs while the other process still holds its own.
TEST_F(Flock, BesideLocksOfAnotherProcess) {
  LockHolder exclusive(file_, LOCK_EX);
  const std::string busy = "flock: Resource temporarily unavailable (os error 11)\n";
  fenko::testing::expect_cases(
      "qzflock",
      {
          {"-n: the command never runs", {"-n", "--", file_, "sh0", "-c", "echo ran"}, "", busy, 1},
          {"-n -x", {"-x", "--nonblock", file_, "sh0"}, "", busy, 1},
          {"-s -n", {"-s", "-n", file_}, "", busy, 1},
          {"-u runs at once", {"-u", "--", file_, "sh0", "-c", "echo ran"}, "ran\n", "", 0},
          {"-u -s -n", {"-u", "-s", "-n", file_}, "", "", 0},
      },
      options({}));
}

// Shared locks go together, an exclusive one does not join them. "-s -x" succeeds only because -s
// wins over -x; as an exclusive request without -n it would wait until the time limit.
TEST_F(Flock, SharedBesideShared) {
  LockHolder shared(file_, LOCK_SH);
  fenko::testing::expect_cases(
      "qzflock",
      {
          {"-s -x", {"-s", "-x", "--", file_, "sh0", "-c", "echo ran"}, "ran\n", "", 0},
          {"-s -n", {"-s", "-n", file_}, "", "", 0},
          {"exclusive -n", {"-n", file_}, "", "flock: Resource temporarily unavailable (os error 11)\n", 1},
      },
      options({}));
}

// -w 1 is accepted but does not end the wait. The limit of 2.5 seconds lies beyond that one
// second, so a program that gave up after it would finish by itself and timed_out would be false.
TEST_F(Flock, WaitsWithoutLimitDespiteTimeout) {
  LockHolder exclusive(file_, LOCK_EX);
  RunOptions o = options({"-w", "1", "--", file_, "sh0", "-c", "echo ran"});
  o.timeout = std::chrono::milliseconds(2500);
  const auto r = fenko::testing::run("qzflock", o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.out, "");
}

TEST_F(Flock, HeldWhileTheCommandRunsAndFreeAfter) {
  // The inner call needs -n: without it, it would wait for the outer flock, which in turn waits
  // for this command to end.
  const std::string inner = kFlock + " -n " + file_;
  // In the first case the inner flock fails with 1, which the script prints, while echo ends the
  // script with 0, and that is the outer status. Descriptor 3 is the one checked because it is the
  // lowest free after the standard three.
  fenko::testing::expect_cases(
      "qzflock",
      {
          {"held while the command runs",
           {"--", file_, "sh0", "-c", inner + "; echo $?"},
           "1\n",
           "flock: Resource temporarily unavailable (os error 11)\n",
           0},
          {"no descriptor of the lock file in the command",
           {"--", file_, "sh0", "-c", "if [ -e /proc/$$/fd/3 ]; then echo open; else echo closed; fi"},
           "closed\n",
           "",
           0},
          {"exit status passed on", {"--", file_, "sh0", "-c", "exit 3"}, "", "", 3},
          {"a signal gives 1", {"--", file_, "sh0", "-c", "kill -KILL $$"}, "", "", 1},
          {"argument 0 as given, SIGPIPE at its default",
           {"--", file_, "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
          {"not found", {file_, "nosuch"}, "", "flock: nosuch: No such file or directory (os error 2)\n", 1},
          {"not executable", {file_, "plain"}, "", "flock: plain: Permission denied (os error 13)\n", 1},
          {"no command", {file_}, "", "", 0},
      },
      options({}));
  EXPECT_TRUE(free_now(file_));
  EXPECT_EQ(fenko::testing::read_bytes(file_), "keep these bytes\n");
}

TEST_F(Flock, LockFileOpening) {
  // The umask is set in the shell so that the mode of the new file does not depend on the test's
  // caller; exec makes the shell's status that of flock.
  const std::string fresh = path_.dir().file("fresh");
  const auto r =
      fenko::testing::run_path("/bin/sh", options({"-c", "umask 022; exec " + kFlock + " " + fresh}));
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st{};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_size, 0);

  const std::string link = path_.dir().file("link");
  ASSERT_EQ(::symlink(file_.c_str(), link.c_str()), 0);
  const std::string dir = path_.dir().path();
  fenko::testing::expect_cases(
      "qzflock",
      {
          {"a symbolic link is followed", {link}, "", "", 0},
          {"a directory", {dir}, "", "flock: " + dir + ": Is a directory (os error 21)\n", 1},
          {"a missing directory",
           {dir + "/no/lock"},
           "",
           "flock: " + dir + "/no/lock: No such file or directory (os error 2)\n",
           1},
      },
      options({}));
  EXPECT_EQ(fenko::testing::read_bytes(file_), "keep these bytes\n");

  // Opened for writing: a file the caller may only read cannot be locked.
  if (fenko::testing::have_root()) {
    // The file has mode 0644, so without privileges it can be read but not written by others, and
    // the open is refused.
    RunOptions o = options({file_});
    o.drop_privileges = true;
    const auto refused = fenko::testing::run("qzflock", o);
    EXPECT_EQ(refused.err, "flock: " + file_ + ": Permission denied (os error 13)\n");
    EXPECT_EQ(refused.status, 1);
  }
  for (const auto& bad : {std::vector<std::string>{}, {"-w", "x", file_}, {"-w-1", file_}})
    fenko::testing::expect_usage_error(fenko::testing::run("qzflock", bad));
}

}  // namespace
