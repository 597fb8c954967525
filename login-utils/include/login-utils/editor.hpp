// The editor vipw starts on the locked file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenko::login_utils {

// VISUAL, else EDITOR, each when set and UTF-8 (an empty value too), else
// "vi"; no value stands for a variable that is not set.
std::string editor_choice(std::optional<std::string_view> visual, std::optional<std::string_view> editor);

// The same from this process's environment.
std::string editor_from_environment();

}  // namespace fenko::login_utils
