#include "login-utils/prompt.hpp"

#include <unistd.h>

#include "fenko/runtime.hpp"
#include "login-utils/password_read.hpp"

namespace fenko::login_utils {

std::string ask(std::string_view prompt) {
  // Under keep_going a failed write ends nothing; its error is dropped.
  set_stdout_policy(StdoutPolicy::keep_going);
  out_str(prompt);
  flush_stdout();
  (void)take_stdout_error();
  set_stdout_policy(StdoutPolicy::drop_after_epipe);

  Secret line;
  if (read_line(STDIN_FILENO, line) != LineRead::line) return {};
  return std::string(line.view());
}

}  // namespace fenko::login_utils
