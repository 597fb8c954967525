// An interactive session with a program on a pseudo-terminal: the test reads
// what the program writes until a text appears, types bytes, changes the
// window size, hangs up, and finally waits for the status.
//
//   fenko::testing::PtySession s(fenko::testing::bin_path("qzirqtop"), options);
//   ASSERT_TRUE(s.read_until("sort=irq-order"));
//   EXPECT_EQ(s.take(), first_frame);
//   s.write("q");
//   RunResult r = s.wait();          // r.out: what was not taken yet
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing {

class PtySession {
 public:
  static constexpr std::string_view kInterrupt = "\x03";  // the default INTR character
  static constexpr std::string_view kEnter = "\r";        // made a newline by ICRNL
  // Starts the program at `path` with `options` (arguments, environment,
  // fixtures, fence, privileges, working directory; `rows` and `cols` are the
  // window size; `pty`, `stdin_data`, `stdin_file` and `stdin_closed` are not
  // used). With `private_devpts` the terminal is /dev/pts/0 of the run's own
  // devpts instance, and the test's `terminals` follow it; their results come
  // with wait(). The terminal is standard input and output (with
  // `stdout_reader_gone`, standard output is a pipe without reader instead);
  // standard error is a pipe of its own. With `controlling_terminal` the program is a session
  // leader with the terminal as its controlling terminal; without, it is a
  // session leader without one (closing the master then sends no SIGHUP).
  // The terminal starts in its default cooked mode.
  PtySession(const std::string& path, const RunOptions& options, bool controlling_terminal = true);
  ~PtySession();  // a program still running is killed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads the terminal until `text` appears in what has not been taken yet;
  // false when the time limit passes or the program's side is closed first.
  bool read_until(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The same on standard error (all of it so far, nothing is taken): for a
  // prompt written there, so that input is typed only once it stands.
  bool read_err_until(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // What the program wrote that has not been taken yet; it counts as taken.
  std::string take();
  // Types bytes on the terminal; the terminal's special characters act as
  // keys (kInterrupt sends SIGINT to the foreground process group while the
  // ISIG flag is on).
  void write(std::string_view bytes);
  // Sets the window size on the master (TIOCSWINSZ): the program's process
  // group gets SIGWINCH when the terminal is its controlling terminal.
  void resize(unsigned short rows, unsigned short cols);
  // Closes the master: the program's side is hung up.
  void close_master();
  // The terminal's settings as they were made, and as they are now (the
  // master reports the slave's; still after the program ended, until
  // close_master).
  const termios& initial_settings() const { return initial_settings_; }
  termios settings() const;
  // Waits for the program to end (killing it after `limit`) and reads the
  // rest: `out` is what was not taken, `err` all of standard error, with the
  // status and the fenced calls.
  RunResult wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  // Serves the descriptors until `done` holds or the deadline passes.
  template <class Done>
  bool pump(std::chrono::steady_clock::time_point deadline, Done done);
  void poll_once(int timeout_ms);

  RunOptions options_;
  std::optional<TempDir> fixtures_;
  pid_t pid_ = -1;
  UniqueFd master_;
  UniqueFd err_;
  UniqueFd report_;
  UniqueFd fence_socket_;
  UniqueFd listener_;
  UniqueFd pidfd_;
  UniqueFd slave_hold_;
  std::vector<UniqueFd> terminal_fds_;  // the test's terminals: master, slave, ...
  bool master_done_ = false;            // closed, or the program's side is gone
  std::string out_;                     // read from the master, not yet taken
  std::string report_text_;
  RunResult result_;
  bool fence_confirmed_ = false;
  bool reaped_ = false;
  int wstatus_ = 0;
  termios initial_settings_{};
};

}  // namespace fenko::testing
