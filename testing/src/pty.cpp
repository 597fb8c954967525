// The interactive session: the same child set-up as a plain run, with the
// parent's side driven step by step by the test.
#include "fenko/testing/pty.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "child.hpp"
#include "fence.hpp"
#include "launch.hpp"

namespace fenko::testing {
namespace {

[[noreturn]] void session_error(const std::string& what) {
  detail::harness_errno(what);
}

}  // namespace

PtySession::PtySession(const std::string& path, const RunOptions& options, bool controlling_terminal)
    : options_(options) {
  detail::ChildPlan plan;
  detail::plan_run(path, options_, plan, fixtures_);
  if (options_.stdin_terminal != -1)
    throw std::invalid_argument("fenko-testing: a terminal session's standard input is its own terminal");
  UniqueFd terminals_parent, terminals_child;
  if (options_.private_devpts) {
    // The child makes the terminal in its own devpts instance and sends it.
    std::tie(terminals_parent, terminals_child) = detail::make_seqpacket_pair();
    plan.terminal_sock = terminals_child.get();
  } else {
    std::string slave_name;
    master_ = detail::open_pty(options_.rows, options_.cols, slave_name);
    // Read before the fork, so the program cannot have changed them yet.
    if (::tcgetattr(master_.get(), &initial_settings_) != 0) session_error("tcgetattr");
    // Keeps the master from seeing a hang-up before the child has opened the terminal itself.
    // O_NOCTTY stops it from becoming the test's own controlling terminal.
    slave_hold_ = UniqueFd(::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_hold_) session_error("open pseudo-terminal");
    plan.pty_slave = slave_name;
  }
  plan.pty = true;
  plan.pty_controlling = controlling_terminal;
  plan.stdin_file = nullptr;
  plan.stdin_closed = false;
  plan.stdout_reader_gone = options_.stdout_reader_gone;

  auto [err_r, err_w] = detail::make_pipe();
  auto [report_r, report_w] = detail::make_pipe();
  plan.stderr_w = err_w.get();
  plan.report_w = report_w.get();
  UniqueFd sock_child;
  if (!options_.fence.empty()) {
    plan.filter = detail::build_filter(options_.fence);
    std::tie(fence_socket_, sock_child) = detail::make_socket_pair();
    plan.fence_sock = sock_child.get();
  }

  // Otherwise text still buffered in stdio would exist in both processes and could be written
  // twice.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) session_error("fork");
  if (pid_ == 0) detail::child_main(plan);
  // The parent must drop its copies of the write ends, or err_ and report_ would never reach their
  // end and wait() would run into its limit.
  err_w = {};
  report_w = {};
  sock_child = {};
  terminals_child = {};
  if (options_.private_devpts) {
    // One master for the session itself comes first, then two descriptors for each extra terminal:
    // two extra terminals make five. After the first is moved out, the rest stay in pairs.
    terminal_fds_ = detail::receive_terminals(terminals_parent.get(), 1 + 2 * options_.terminals.size(),
                                              options_.timeout);
    if (terminal_fds_.empty()) {
      master_done_ = true;  // the set-up failed: its report says why
    } else {
      master_ = std::move(terminal_fds_.front());
      terminal_fds_.erase(terminal_fds_.begin());
      if (::tcgetattr(master_.get(), &initial_settings_) != 0) session_error("tcgetattr");
    }
  }
  err_ = std::move(err_r);
  report_ = std::move(report_r);
  // Becomes readable when the child ends, so its exit can be polled together with its output.
  pidfd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (!pidfd_) session_error("pidfd_open");
  for (const UniqueFd* fd : {&master_, &err_, &report_})
    if (*fd) detail::set_nonblocking(fd->get());
}

PtySession::~PtySession() {
  // A reaped pid may already belong to another process, so it is signalled only before that. The
  // second kill covers a child that does not lead a group yet.
  if (!reaped_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void PtySession::poll_once(int timeout_ms) {
  enum Source { kMaster, kErr, kReport, kSocket, kListener, kChild };
  std::vector<pollfd> fds;
  std::vector<Source> sources;
  auto watch = [&](const UniqueFd& fd, Source s, bool wanted = true) {
    if (fd && wanted) {
      fds.push_back({fd.get(), POLLIN, 0});
      sources.push_back(s);
    }
  };
  // At the end of output the master stays open for settings() but is no longer polled, as its
  // lasting hang-up would make each poll return at once.
  watch(master_, kMaster, !master_done_);
  watch(err_, kErr);
  watch(report_, kReport);
  watch(fence_socket_, kSocket);
  watch(listener_, kListener);
  watch(pidfd_, kChild, !reaped_);
  if (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
    if (errno == EINTR) return;
    session_error("poll");
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    switch (sources[i]) {
      case kMaster:
        if (!detail::drain(master_.get(), out_)) master_done_ = true;
        break;
      case kErr:
        if (!detail::drain(err_.get(), result_.err)) err_ = {};
        break;
      case kReport:
        if (!detail::drain(report_.get(), report_text_)) {
          report_ = {};
          slave_hold_ = {};  // the program holds its terminal now, or failed
        }
        break;
      case kSocket:
        // The socket is read once and then closed, listener or not; without one, wait() reports
        // the fence as unconfirmed.
        if (UniqueFd listener = detail::receive_listener(fence_socket_.get())) {
          fence_confirmed_ = true;
          listener_ = std::move(listener);
        }
        fence_socket_ = {};
        break;
      case kListener:
        if (fds[i].revents & POLLIN)
          detail::serve_notification(listener_.get(), options_.fence, result_.fenced);
        else
          listener_ = {};
        break;
      case kChild:
        if (::waitpid(pid_, &wstatus_, 0) == pid_) reaped_ = true;
        break;
    }
  }
}

template <class Done>
bool PtySession::pump(std::chrono::steady_clock::time_point deadline, Done done) {
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of zero.
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // The cast rounds down, so 0.4 ms left would become a poll of 0 and a busy loop; adding one
    // makes it 1 ms.
    poll_once(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1));
  }
  return true;
}

// Searches everything received since the last take(), so text that is already there matches
// without waiting, and a match removes nothing. It gives up early when the terminal's output has
// ended.
bool PtySession::read_until(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool found = false;
  pump(deadline, [&] {
    found = out_.find(text) != std::string::npos;
    return found || master_done_;
  });
  return found;
}

// Unlike the terminal's output, this text is not emptied by take(), so an earlier message matches
// again.
bool PtySession::read_err_until(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool found = false;
  pump(deadline, [&] {
    found = result_.err.find(text) != std::string::npos;
    return found || !err_;
  });
  return found;
}

std::string PtySession::take() {
  return std::exchange(out_, {});
}

void PtySession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The terminal's input is full. Collecting output meanwhile lets a program that is itself
      // blocked on writing get back to reading.
      poll_once(10);
      continue;
    }
    if (n < 0) session_error("write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::resize(unsigned short rows, unsigned short cols) {
  winsize ws{};
  ws.ws_row = rows;
  ws.ws_col = cols;
  if (::ioctl(master_.get(), TIOCSWINSZ, &ws) != 0) session_error("TIOCSWINSZ");
}

void PtySession::close_master() {
  master_ = {};
  // An empty master_ is not polled, so nothing else would set this flag and wait() could not
  // finish.
  master_done_ = true;
}

termios PtySession::settings() const {
  termios t{};
  if (::tcgetattr(master_.get(), &t) != 0) session_error("tcgetattr");
  return t;
}

RunResult PtySession::wait(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto finished = [&] { return reaped_ && master_done_ && !err_ && !report_; };
  if (!pump(deadline, finished)) {
    // Only a child still running counts as timed out, not a leftover process that holds an output
    // open. The kill is followed by up to five seconds for the streams to end.
    result_.timed_out = !reaped_;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    pump(std::chrono::steady_clock::now() + std::chrono::seconds(5), finished);
    if (!reaped_ && ::waitpid(pid_, &wstatus_, 0) == pid_) reaped_ = true;
  }
  RunResult r = result_;
  // Holds only what earlier take() calls left.
  r.out = take();
  r.terminals.resize(options_.terminals.size());
  detail::finish_terminals(terminal_fds_, r.terminals);
  if (WIFEXITED(wstatus_)) {
    r.status = WEXITSTATUS(wstatus_);
  } else if (WIFSIGNALED(wstatus_)) {
    r.status = -1;
    r.signal = WTERMSIG(wstatus_);
  }
  // A report means the set-up failed, so the test fails whatever status it expected. That also
  // accounts for a missing fence confirmation, which is therefore not reported as well.
  if (!report_text_.empty()) {
    ADD_FAILURE() << "harness failure in a terminal session: " << report_text_;
    r.err += report_text_;
  } else if (!options_.fence.empty() && !fence_confirmed_) {
    ADD_FAILURE() << "harness failure in a terminal session: the syscall fence was not confirmed";
  }
  return r;
}

}  // namespace fenko::testing
