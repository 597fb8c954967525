/*
 * Picks the user's editor: the environment is read in one function and the choice made in another
 * that depends only on its arguments.
 */
#include "login-utils/editor.hpp"

#include <cstdlib>

#include "fenko/text.hpp"

namespace fenko::login_utils {

// The first value that is set and valid UTF-8 wins: with an invalid VISUAL and EDITOR=nano the
// result is "nano".
std::string editor_choice(std::optional<std::string_view> visual, std::optional<std::string_view> editor) {
  for (const std::optional<std::string_view>& value : {visual, editor})
    if (value && is_utf8(*value)) return std::string(*value);
  return "vi";
}

// The views point into the environment itself; editor_choice() returns a copy.
std::string editor_from_environment() {
  const auto variable = [](const char* name) -> std::optional<std::string_view> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return value;
  };
  return editor_choice(variable("VISUAL"), variable("EDITOR"));
}

}  // namespace fenko::login_utils
