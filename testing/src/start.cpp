// A program started in the background: the child's plan as for a run, its
// output into files, and the parent back at once after the exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "child.hpp"
#include "fenko/testing/run.hpp"
#include "launch.hpp"

namespace fenko::testing {

// Starts a child whose stdout and stderr go to files in the object's own directory, then lets the
// caller wait for it or signal it. The constructor returns once the report pipe reaches its end,
// which means the exec has happened or set-up has failed. From then on the pidfd serves for timed
// waiting and the pid for signals and reaping. wait() reaps the child once and keeps its status,
// stop() is a signal followed by wait(), and the destructor kills and reaps a child nobody waited
// for.
Started::Started(const std::string& path, const RunOptions& o) {
  if (!o.stdin_data.empty() || o.pty || !o.fence.empty() || o.private_devpts)
    throw std::invalid_argument("fenko-testing: start() takes no stdin_data, pty, fence or private_devpts");
  detail::prepare_test_process();
  detail::ChildPlan plan;
  std::optional<TempDir> fixtures;
  detail::plan_run(path, o, plan, fixtures);

  UniqueFd out(::open(dir_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  UniqueFd err(::open(dir_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out || !err) detail::harness_errno("open the output files in " + dir_.path());
  // The plan holds a pointer to this string, so it is static and outlives the block.
  static const std::string dev_null = "/dev/null";
  if (plan.stdin_file == nullptr && !plan.stdin_closed) plan.stdin_file = &dev_null;
  plan.stdout_w = out.get();
  plan.stderr_w = err.get();
  // The report pipe closes at the exec, or carries the set-up failure.
  auto [report_r, report_w] = detail::make_pipe();
  plan.report_w = report_w.get();

  // Unflushed stdio data would be copied into the child by the fork and could be written twice.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) detail::harness_errno("fork");
  if (pid_ == 0) detail::child_main(plan);
  ::setpgid(pid_, pid_);
  // The parent's write end must be closed before the read loop, or the read would never see end of
  // file.
  report_w = {};
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) detail::harness_errno("pidfd_open");

  std::string report;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(report_r.get(), buf, sizeof buf);
    if (n > 0) {
      report.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (!report.empty()) ADD_FAILURE() << "harness failure starting " << path << ": " << report;
}

Started::~Started() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

RunResult Started::wait(std::chrono::milliseconds timeout) {
  RunResult result;
  // A later call skips the waiting and builds its result from the stored status and the files.
  if (!reaped_) {
    pollfd p{pidfd_, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // The cast drops fractions, so 250.7 ms left becomes 250; the added millisecond keeps poll
      // from waking just before the deadline.
      int rc = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
      if (rc > 0 || (rc < 0 && errno != EINTR)) break;
    }
    // This decides the timeout, not poll: a child that has already exited is still reaped normally
    // with a timeout of zero.
    if (::waitpid(pid_, &wait_status_, WNOHANG) != pid_) {
      result.timed_out = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status_, 0);
    }
    reaped_ = true;
  }
  if (WIFEXITED(wait_status_)) {
    result.status = WEXITSTATUS(wait_status_);
  } else if (WIFSIGNALED(wait_status_)) {
    result.signal = WTERMSIG(wait_status_);
  }
  result.out = read_bytes(dir_.file("out"));
  result.err = read_bytes(dir_.file("err"));
  return result;
}

RunResult Started::stop(int signal, std::chrono::milliseconds timeout) {
  // Once the child is reaped its pid may belong to another process, so no signal is sent then.
  if (!reaped_) ::kill(pid_, signal);
  return wait(timeout);
}

}  // namespace fenko::testing
