/*
 * Tells whether a path stands on a line of a shells file, ignoring white space around the line; a
 * file that cannot be read lists nothing.
 */
#include "login-utils/shells.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {

bool shell_listed_in(std::string_view shells_text, std::string_view path) {
  for (const std::string_view line : lines_of(shells_text))
    if (trim(line) == path) return true;
  return false;
}

bool shell_listed(std::string_view path, const std::string& shells_file) {
  const auto text = read_text_file(shells_file);
  return text && shell_listed_in(*text, path);
}

}  // namespace fenko::login_utils
