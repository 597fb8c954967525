// Reading a typed line from standard input: the password read of login, su
// and sulogin, and login's name read.
#pragma once

#include <string_view>

#include "login-utils/secret.hpp"

namespace fenko::login_utils {

enum class LineRead {
  line,          // a line, or the bytes before the end of input
  end_of_input,  // the end of input before any byte
  error,         // a failed read, or a line that is not UTF-8
};

// Reads from `fd` up to and including the first "\n", or to the end of input,
// one byte at a time, so that whatever follows the "\n" is left for the next
// reader (the shell that replaces the program). The "\n" is not kept; a "\r"
// before it is. After an error the line is empty.
LineRead read_line(int fd, Secret& line);

// The password read. The prompt goes to standard error. When standard input is
// a terminal, echo is off for the read (ECHO and ECHONL cleared, canonical
// input and the signal keys as they were) from before the prompt until the
// line is in; meanwhile SIGINT, SIGQUIT and SIGTSTP are held back, so that a
// key pressed at the prompt takes its effect only after the settings are back
// and a "\n" is written to standard error. With `alarm_seconds` above 0 an
// alarm is armed after the prompt and cancelled after the read; when it goes
// off during the read the settings are put back and the process ends by
// SIGALRM.
LineRead read_password(std::string_view prompt, Secret& password, unsigned alarm_seconds = 0);

}  // namespace fenko::login_utils
