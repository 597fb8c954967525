// The list of login shells over any text. The first line of the input is the
// shell path, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/shells.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fenko::is_utf8(input)) return 0;  // the file is read as text
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  const std::string_view path = input.substr(0, split);
  const std::string_view text = input.substr(split + 1);

  const bool listed = fenko::login_utils::shell_listed_in(text, path);
  // A listed path stands in the text; a path added as a line of its own, or
  // with blanks around it, is listed.
  if (listed) FUZZ_CHECK(text.find(path) != std::string_view::npos);
  if (path.find('\n') == std::string_view::npos) {
    std::string more(text);
    more += "\n ";
    more += path;
    more += "\t\r\n";
    FUZZ_CHECK(fenko::login_utils::shell_listed_in(more, path) == (fenko::trim(path) == path));
  }
  // Lines put before or after never take a listed path away.
  if (listed) {
    const std::string wrapped = "#\n" + std::string(text) + "\nx\n";
    FUZZ_CHECK(fenko::login_utils::shell_listed_in(wrapped, path));
  }
  return 0;
}
