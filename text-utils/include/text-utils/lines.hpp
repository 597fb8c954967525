// The line loop shared by the text filters: each line of an input handed to
// a function that adds its result to the output, until the input ends, a
// read fails or a write to standard output fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko::text_utils {

// Why a line loop stopped before the end of its input.
struct LineFailure {
  Error error;
  bool in_write = false;  // a failed write to standard output, not a read
};

// Reads the lines of fd with the platform's line reader and calls `each` with
// every line (without its line end) and the output, to which it appends what
// the line gives. The output of the lines read so far goes to standard output
// in one call whenever the reader has to read again, and at the end or a read
// error, so no line waits for more input. The program runs under
// StdoutPolicy::keep_going: after each such call the failed write, if any, is
// taken and ends the loop. No value when the input ended normally.
std::optional<LineFailure> for_each_line(int fd,
                                         const std::function<void(std::string_view, std::string&)>& each);

}  // namespace fenko::text_utils
