// Starting other programs: replacing the process with a command, running a
// command as a child and waiting for it, and the shell to start by default.
//
// A command is a non-empty list of words: word 0 names the program (looked up
// along PATH when it holds no "/", and passed on unchanged as argument 0), the
// rest are its arguments. None of these functions prints anything; each caller
// reports the error in its own words.
#pragma once

#include <span>
#include <string>

#include "fenko/error.hpp"

namespace fenko {

// Replaces the running process with the command: standard output is flushed,
// SIGPIPE goes back to its default action, then execvp. Returns only when that
// failed, with the error (ENOENT when the program is not found, EACCES when it
// is not executable) and SIGPIPE as it was before.
[[nodiscard]] Error exec_command(std::span<const std::string> words);

// How a child ended: its raw wait status.
struct ChildStatus {
  int wait_status = 0;

  bool exited() const;
  int exit_code() const;  // 0 to 255, when exited()
  bool signaled() const;
  int signal() const;  // the signal that ended it, when signaled()
};

// Runs the command as a child sharing standard input, output and error and
// the environment, and waits until it has ended. Standard output is flushed
// before the child is made, and the child has SIGPIPE at its default action.
// A command that cannot be started (not found, not executable, no process
// could be made) is the error, never a child status; so is a failed wait.
// No signal disposition is changed while waiting.
Result<ChildStatus> run_and_wait(std::span<const std::string> words);

// The shell to start when none is named: SHELL when it is set and valid UTF-8
// (also when empty), else "/bin/sh".
std::string default_shell();

// A new session: setsid(2), its result not looked at. Prints nothing and
// opens, closes or gives up no terminal.
void new_session();

}  // namespace fenko
