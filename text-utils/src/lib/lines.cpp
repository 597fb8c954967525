/*
 * Hands each input line to a callback that appends its result to one shared output string, and
 * writes that string out whenever the reader has nothing buffered, so a wait for input does not
 * hold back finished output.
 */
#include "text-utils/lines.hpp"

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::text_utils {

std::optional<LineFailure> for_each_line(int fd,
                                         const std::function<void(std::string_view, std::string&)>& each) {
  LineReader reader(fd);
  std::string output;
  // Writes what is gathered; the failed write, if any.
  auto write_out = [&output]() -> std::optional<LineFailure> {
    out_str(output);
    output.clear();
    if (Error failed = take_stdout_error(); failed.code != 0) return LineFailure{std::move(failed), true};
    return std::nullopt;
  };
  for (;;) {
    // This must come before `next()`, which may block once the buffer is empty.
    if (!reader.buffered())
      if (auto failed = write_out()) return failed;
    auto line = reader.next();
    if (!line) {
      // Lines gathered before the read error still go out, and a failed write is reported in place
      // of that error.
      if (auto failed = write_out()) return failed;
      return LineFailure{std::move(line).error(), false};
    }
    if (!*line) return write_out();
    each(**line, output);
  }
}

}  // namespace fenko::text_utils
