#include "fenko/error.hpp"

#include <fmt/format.h>
#include <string.h>

namespace fenko {

std::string os_error_text(int code) {
  // strerrordesc_np gives the untranslated English text and never looks at
  // the locale; it has no text for numbers the C library does not know.
  const char* text = ::strerrordesc_np(code);
  if (text == nullptr) return fmt::format("Unknown error {} (os error {})", code, code);
  return fmt::format("{} (os error {})", text, code);
}

}  // namespace fenko
