// Running a program under test: the parent prepares the child's plan, forks,
// and then feeds standard input, collects the output, serves the fence and
// enforces the time limit, watching each descriptor through one small record.
#include "fenko/testing/run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "child.hpp"
#include "fence.hpp"
#include "fenko/files.hpp"
#include "fenko/testing/fixtures.hpp"
#include "guard.hpp"
#include "launch.hpp"

namespace fenko::testing {
namespace {

using detail::drain;
using detail::harness_errno;
using detail::make_pipe;
using detail::receive_listener;
using detail::serve_notification;
using detail::set_nonblocking;

// A child that stops reading its input must not kill the test with SIGPIPE:
// the signal is blocked while the runner writes, and one it raised is taken
// back before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      timespec zero{};
      while (::sigtimedwait(&pipe_, nullptr, &zero) > 0) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

// One descriptor the parent watches, and what it is for. A stream is read
// into `sink` until its end and fed from `source` until that is empty; the
// pseudo-terminal's master is one stream that does both.
struct Watch {
  enum Kind { kStream, kReport, kFenceSocket, kListener, kChild };
  Kind kind;
  UniqueFd fd;
  std::string* sink = nullptr;  // null: not read, or read to its end
  std::string_view source;      // what is still to be written
  bool follows_child = false;   // read while the child runs, never waited for

  short events() const {
    if (kind != kStream && kind != kReport) return POLLIN;
    return static_cast<short>((sink != nullptr ? POLLIN : 0) | (!source.empty() ? POLLOUT : 0));
  }
};

// The parent's side of one run: it feeds standard input, collects the
// output, serves the fence and enforces the time limit.
class Parent {
 public:
  Parent(pid_t pid, const RunOptions& options, RunResult& result)
      : pid_(pid), options_(options), result_(result) {}

  void watch(Watch::Kind kind, UniqueFd fd, std::string* sink = nullptr, std::string_view source = {},
             bool follows_child = false) {
    if (!fd) return;
    if (kind == Watch::kStream && sink == nullptr && source.empty()) return;  // nothing to do
    if (kind == Watch::kStream || kind == Watch::kReport) set_nonblocking(fd.get());
    watches_.push_back({kind, std::move(fd), sink, source, follows_child});
  }
  // Closed when the report pipe closes: the child has its own terminal by then, or failed.
  void hold_until_report(UniqueFd fd) { slave_hold_ = std::move(fd); }

  void loop();
  // The child's status; a child still running at the end is killed.
  int finish();
  long peak_rss_kib() const { return usage_.ru_maxrss; }
  bool fence_confirmed() const { return fence_confirmed_; }

 private:
  bool reading() const {
    for (const Watch& w : watches_)
      if (w.sink != nullptr && !w.follows_child) return true;
    return false;
  }
  void handle(Watch& w, short revents, std::vector<Watch>& added);

  pid_t pid_;
  const RunOptions& options_;
  RunResult& result_;
  std::vector<Watch> watches_;
  UniqueFd slave_hold_;
  bool fence_confirmed_ = false;
  bool reaped_ = false;
  int wstatus_ = 0;
  struct rusage usage_{};
};

void Parent::handle(Watch& w, short revents, std::vector<Watch>& added) {
  switch (w.kind) {
    case Watch::kStream:
    case Watch::kReport:
      if (!w.source.empty() && ((revents & POLLOUT) || (w.sink == nullptr && revents != 0))) {
        ssize_t n = ::write(w.fd.get(), w.source.data(), w.source.size());
        if (n > 0)
          w.source.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
          w.source = {};  // the reader is gone
      }
      if (w.sink != nullptr && (revents & (POLLIN | POLLHUP | POLLERR)) && !drain(w.fd.get(), *w.sink)) {
        w.sink = nullptr;
        if (w.kind == Watch::kReport) slave_hold_ = {};
      }
      if (w.sink == nullptr && w.source.empty()) w.fd = {};
      break;
    case Watch::kFenceSocket:
      if (UniqueFd listener = receive_listener(w.fd.get())) {
        fence_confirmed_ = true;
        added.push_back({Watch::kListener, std::move(listener)});
      }
      w.fd = {};
      break;
    case Watch::kListener:
      if (revents & POLLIN)
        serve_notification(w.fd.get(), options_.fence, result_.fenced);
      else if (revents & (POLLHUP | POLLERR))
        w.fd = {};
      break;
    case Watch::kChild:
      if (::wait4(pid_, &wstatus_, 0, &usage_) == pid_) reaped_ = true;
      w.fd = {};
      break;
  }
}

void Parent::loop() {
  bool killed = false;
  auto deadline = std::chrono::steady_clock::now() + options_.timeout;
  std::vector<pollfd> fds;
  std::vector<Watch> added;
  while (!reaped_ || reading()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (killed) break;  // something outside the group holds the output open
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      killed = true;
      result_.timed_out = true;
      // A little longer for the output of a killed group to close.
      deadline = now + std::chrono::seconds(5);
      continue;
    }
    fds.clear();
    for (const Watch& w : watches_) fds.push_back({w.fd.get(), w.events(), 0});
    auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait_ms)) < 0) {
      if (errno == EINTR) continue;
      harness_errno("poll");
    }
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) handle(watches_[i], fds[i].revents, added);
    std::erase_if(watches_, [](const Watch& w) { return !w.fd; });
    for (Watch& w : added) watches_.push_back(std::move(w));
    added.clear();
  }
}

int Parent::finish() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    ::wait4(pid_, &wstatus_, 0, &usage_);
  }
  // A last look at the socket: the child may have sent the listener and
  // exited between two polls.
  for (const Watch& w : watches_)
    if (w.kind == Watch::kFenceSocket && receive_listener(w.fd.get())) fence_confirmed_ = true;
  return wstatus_;
}

}  // namespace

RunResult run_path(const std::string& path, const RunOptions& o) {
  detail::prepare_test_process();
  RunResult result;

  detail::ChildPlan plan;
  std::optional<TempDir> fixtures;
  detail::plan_run(path, o, plan, fixtures);

  // Descriptors: the report pipe carries a set-up failure (and closes at the
  // exec); the others are the child's standard descriptors.
  auto [report_r, report_w] = make_pipe();
  plan.report_w = report_w.get();
  UniqueFd in_r, in_w, out_r, out_w, err_r, err_w, master, slave_hold, terminals_parent, terminals_child;
  bool feed_stdin = !o.stdin_closed && !o.stdin_file && o.stdin_terminal < 0;
  if (o.private_devpts) {
    std::tie(terminals_parent, terminals_child) = detail::make_seqpacket_pair();
    plan.terminal_sock = terminals_child.get();
  }
  if (o.pty && o.private_devpts) {
    plan.pty = true;  // made by the child, in its own devpts instance
  } else if (o.pty) {
    std::string name;
    master = detail::open_pty(o.rows, o.cols, name);
    plan.pty_slave = name;
    // Held until the child has its own, so the master does not see a hang-up
    // before the program even started.
    slave_hold = UniqueFd(::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_hold) harness_errno("open pseudo-terminal");
    plan.pty = true;
  } else {
    if (feed_stdin) {
      std::tie(in_r, in_w) = make_pipe();
      plan.stdin_r = in_r.get();
    }
    std::tie(out_r, out_w) = make_pipe();
    // No reader from the start: the program's first write gets EPIPE.
    if (o.stdout_reader_gone) out_r = {};
    std::tie(err_r, err_w) = make_pipe();
    plan.stdout_w = out_w.get();
    plan.stderr_w = err_w.get();
  }
  UniqueFd sock_parent, sock_child;
  if (!o.fence.empty()) {
    plan.filter = detail::build_filter(o.fence);
    std::tie(sock_parent, sock_child) = detail::make_socket_pair();
    plan.fence_sock = sock_child.get();
  }

  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) harness_errno("fork");
  if (pid == 0) detail::child_main(plan);

  SigpipeBlock sigpipe_block;
  if (!o.pty) ::setpgid(pid, pid);  // so the time limit reaches the whole group
  report_w = {};
  in_r = {};
  out_w = {};
  err_w = {};
  sock_child = {};
  terminals_child = {};
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd) harness_errno("pidfd_open");

  // The run's own terminal and the test's, from the child's devpts instance.
  std::vector<UniqueFd> terminal_fds;
  if (o.private_devpts) {
    const std::size_t own = o.pty ? 1 : 0;
    terminal_fds = detail::receive_terminals(terminals_parent.get(), own + 2 * o.terminals.size(), o.timeout);
    if (own == 1 && !terminal_fds.empty()) {
      master = std::move(terminal_fds.front());
      terminal_fds.erase(terminal_fds.begin());
    }
    result.terminals.resize(o.terminals.size());
  }

  Parent parent(pid, o, result);
  for (std::size_t i = 0; 2 * i < terminal_fds.size(); ++i)
    parent.watch(Watch::kStream, UniqueFd(::fcntl(terminal_fds[2 * i].get(), F_DUPFD_CLOEXEC, 3)),
                 &result.terminals[i].output, {}, true);
  if (o.pty) {
    parent.watch(Watch::kStream, std::move(master), &result.out, o.stdin_data);
    parent.hold_until_report(std::move(slave_hold));
  } else {
    if (out_r) parent.watch(Watch::kStream, std::move(out_r), &result.out);
    parent.watch(Watch::kStream, std::move(in_w), nullptr, o.stdin_data);
  }
  parent.watch(Watch::kStream, std::move(err_r), &result.err);
  std::string report;
  parent.watch(Watch::kReport, std::move(report_r), &report);
  parent.watch(Watch::kFenceSocket, std::move(sock_parent));
  parent.watch(Watch::kChild, std::move(pidfd));
  parent.loop();
  int wstatus = parent.finish();
  result.peak_rss_kib = parent.peak_rss_kib();
  detail::finish_terminals(terminal_fds, result.terminals);

  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.status = -1;
    result.signal = WTERMSIG(wstatus);
  }
  if (!report.empty()) {
    ADD_FAILURE() << "harness failure running " << path << ": " << report;
    result.err += report;
  } else if (!o.fence.empty() && !parent.fence_confirmed()) {
    ADD_FAILURE() << "harness failure running " << path << ": the syscall fence was not confirmed";
  }
  return result;
}

RunResult run(std::string_view program, const RunOptions& options) {
  return run_path(bin_path(program), options);
}

RunResult run(std::string_view program, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return run(program, options);
}

bool have_root() {
  static const bool root = [] {
    if (::geteuid() != 0) return false;
    // Mount namespaces: tried in a throw-away child.
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return root;
}

}  // namespace fenko::testing
