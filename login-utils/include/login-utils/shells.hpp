// The list of login shells, /etc/shells, as su reads it for its "-s" option.
#pragma once

#include <string>
#include <string_view>

namespace fenko::login_utils {

inline constexpr const char* kShellsPath = "/etc/shells";

// Whether one line of the list, white space removed at both ends, equals the
// path byte for byte. Every line counts, a "#" line too.
bool shell_listed_in(std::string_view shells_text, std::string_view path);

// The same over the file; a file that cannot be read as UTF-8 text lists
// nothing.
bool shell_listed(std::string_view path, const std::string& shells_file = kShellsPath);

}  // namespace fenko::login_utils
