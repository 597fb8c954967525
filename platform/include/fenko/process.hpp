// Starting other programs: replacing the process with a command, running a
// command as a child and waiting for it, and the shell to start by default.
//
// A command is a non-empty list of words: word 0 names the program (looked up
// along PATH when it holds no "/", and passed on unchanged as argument 0), the
// rest are its arguments. None of these functions prints anything; each caller
// reports the error in its own words.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

#include "fenko/error.hpp"
#include "fenko/files.hpp"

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
// No signal disposition is changed while waiting, unless `ignore_while_waiting`
// names signals: each is ignored from before the child is made until the wait
// has ended (or the start failed), then its action is put back; the child
// gets the actions the caller had before it runs the command. A caller that
// must outlive an interrupt aimed at the foreground child (to clean up after
// it) names SIGINT, SIGQUIT and the like.
Result<ChildStatus> run_and_wait(std::span<const std::string> words,
                                 std::span<const int> ignore_while_waiting = {});

// A child started with a pipe on one of its standard descriptors; the caller
// holds the other end of that pipe (close-on-exec) and waits for the child
// with wait_child once it is done with the pipe.
struct PipedChild {
  pid_t pid = -1;
  UniqueFd pipe;
};

// The two variants of run_and_wait, with the same start rules: standard
// output is flushed first, the child has SIGPIPE at its default action, and a
// command that cannot be started is the error, never a child status (the
// child that failed is reaped before the error comes back).
//
// The child's standard input is a pipe whose write end the caller holds;
// standard output and error are shared. Closing the write end is the end of
// the child's input.
Result<PipedChild> start_with_input_pipe(std::span<const std::string> words);
// The child's standard output is a pipe whose read end the caller holds, its
// standard error is /dev/null; standard input is shared.
Result<PipedChild> start_with_output_pipe(std::span<const std::string> words);
// Waits until the child has ended (resumed after an interruption); a failed
// wait (ECHILD when SIGCHLD is ignored) is the error.
Result<ChildStatus> wait_child(pid_t pid);

// The shell to start when none is named: SHELL when it is set and valid UTF-8
// (also when empty), else "/bin/sh".
std::string default_shell();

// A new session: setsid(2), its result not looked at. Prints nothing and
// opens, closes or gives up no terminal.
void new_session();

}  // namespace fenko
