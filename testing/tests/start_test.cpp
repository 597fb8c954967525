// start(): a program in the background, its output and status at the end, and
// later runs in its mount namespace (RunOptions::mount_namespace_of).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

TEST(Started, OutputAndStatusAtTheEnd) {
  // The program may have ended before wait() is called; its output and status must still be there.
  ft::Started started(probe_path(), {.args = {"say", "to out", "to err"}});
  const ft::RunResult r = started.wait();
  EXPECT_EQ(r.out, "to out");
  EXPECT_EQ(r.err, "to err");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timed_out);
}

TEST(Started, StoppedBySignalOrKilledAtTheTimeLimit) {
  ft::Started stopped(probe_path(), {.args = {"hang"}});
  EXPECT_GT(stopped.pid(), 0);
  // stop() sends the signal and also collects the result, so no wait() follows.
  const ft::RunResult r = stopped.stop(SIGTERM);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.status, -1);
  ft::Started hanging(probe_path(), {.args = {"hang"}});
  EXPECT_TRUE(hanging.wait(std::chrono::milliseconds(200)).timed_out);
}

TEST(Started, LaterRunsInItsMountNamespace) {
  skip_unless_root();
  ft::TempDir dir;
  ft::RunOptions o;
  o.args = {"hang"};
  o.trees[dir.path()] = {{"inside", "abc"}};
  // The next run joins this namespace at once, so the tree must be mounted by the time the
  // constructor returns. The holder hangs to keep its pid, and so the namespace, available.
  ft::Started holder(probe_path(), o);
  ft::RunOptions there;
  there.args = {"tree", dir.path()};
  there.mount_namespace_of = holder.pid();
  EXPECT_EQ(ft::run_path(probe_path(), there).out, "inside (3)\n");
  // Outside the holder's namespace the directory is still empty.
  EXPECT_EQ(ft::run_path(probe_path(), {.args = {"tree", dir.path()}}).out, "");
  // Fixtures of its own cannot be combined with a joined namespace.
  there.files["/etc/hostname"] = "x";
  EXPECT_THROW(ft::run_path(probe_path(), there), std::invalid_argument);
}

}  // namespace
