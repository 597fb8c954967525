// A question on standard output and its answer from standard input, for
// programs that run under StdoutPolicy::drop_after_epipe.
#pragma once

#include <string>
#include <string_view>

namespace fenko::login_utils {

// Writes the prompt to standard output and flushes it; a failure of that
// write, whatever its error, is ignored and the answer is read all the same
// (later output keeps StdoutPolicy::drop_after_epipe). Then reads one line
// from standard input (up to its "\n", nothing further): the line without the
// "\n", a "\r" before it kept; empty at the end of input, after a read error
// and for a line that is not UTF-8.
std::string ask(std::string_view prompt);

}  // namespace fenko::login_utils
