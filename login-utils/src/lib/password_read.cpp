/*
 * Reads one line into a Secret, byte by byte, and for passwords does so with terminal echo off and
 * an optional time limit. read_password creates EchoOff before it shows the prompt, and the
 * object's end puts the terminal back. If the alarm goes off first, its handler restores the
 * terminal from the shared globals and ends the process.
 */
#include "login-utils/password_read.hpp"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {
namespace {

// What the alarm handler puts back: the settings found on standard input,
// while echo is off. Only the handler and read_password touch them.
struct termios g_saved_settings;
// The type a signal handler may share with the code it interrupts.
volatile sig_atomic_t g_settings_changed = 0;

// Puts back the default action and raises the signal again, so the parent sees a death by SIGALRM.
// The signal is blocked while its handler runs, so the raised one takes effect on return.
extern "C" void end_by_alarm(int) {
  const int saved_errno = errno;
  if (g_settings_changed) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::raise(SIGALRM);
  errno = saved_errno;
}

void arm_alarm(unsigned seconds) {
  struct sigaction action{};
  action.sa_handler = end_by_alarm;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(seconds);
}

// Echo switched off on standard input, and the signal keys held back, for as
// long as it lives; nothing happens when standard input is not a terminal.
class EchoOff {
 public:
  EchoOff() {
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved_settings) != 0) return;
    // A key that killed or stopped the process now would leave the terminal without echo. Held
    // signals arrive once the old mask is back, after the settings.
    sigset_t keys;
    sigemptyset(&keys);
    sigaddset(&keys, SIGINT);
    sigaddset(&keys, SIGQUIT);
    sigaddset(&keys, SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &keys, &previous_mask_);
    struct termios quiet = g_saved_settings;
    // ECHONL goes too, since it can echo the newline even with ECHO off.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    // Set before the change, so an alarm just after tcsetattr still finds something to put back.
    g_settings_changed = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
      g_settings_changed = 0;
      ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
      return;
    }
    active_ = true;
  }
  ~EchoOff() {
    if (!active_) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
    g_settings_changed = 0;
    // The user's own Enter was not echoed, so the cursor is still on the prompt's line.
    err_str("\n");
    ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool active_ = false;
  sigset_t previous_mask_;
};

}  // namespace

// One byte at a time, so that whatever follows the newline stays in the descriptor for the next
// reader. A last line without a newline still counts as a line; end_of_input means that no byte
// came at all. On an error `line` is left empty.
LineRead read_line(int fd, Secret& line) {
  line.clear();
  bool any = false;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      line.clear();
      return LineRead::error;
    }
    if (n == 0) {
      if (!any) return LineRead::end_of_input;
      break;
    }
    any = true;
    if (c == '\n') break;
    line.push_back(c);
    ::explicit_bzero(&c, sizeof c);
  }
  if (!is_utf8(line.view())) {
    line.clear();
    return LineRead::error;
  }
  return LineRead::line;
}

LineRead read_password(std::string_view prompt, Secret& password, unsigned alarm_seconds) {
  LineRead result;
  {
    EchoOff echo_off;
    err_str(prompt);
    if (alarm_seconds > 0) arm_alarm(alarm_seconds);
    result = read_line(STDIN_FILENO, password);
    // Cancelled while echo is still off; the end of the block then restores the terminal.
    if (alarm_seconds > 0) ::alarm(0);
  }
  return result;
}

}  // namespace fenko::login_utils
