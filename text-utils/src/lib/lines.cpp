#include "text-utils/lines.hpp"

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::text {

std::optional<LineFailure> for_each_line(int fd, const std::function<void(std::string_view)>& each) {
  LineReader reader(fd);
  for (;;) {
    auto line = reader.next();
    if (!line) return LineFailure{std::move(line).error(), false};
    if (!*line) return std::nullopt;
    each(**line);
    if (Error failed = take_stdout_error(); failed.code != 0) return LineFailure{std::move(failed), true};
  }
}

}  // namespace fenko::text
