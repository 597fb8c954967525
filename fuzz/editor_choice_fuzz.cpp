// vipw's editor choice from any two values, each set or not: the first of
// VISUAL and EDITOR that is set and UTF-8 (an empty value too), else "vi".
// The first byte says which are set; the rest is VISUAL, a zero byte, EDITOR.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "login-utils/editor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned set = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t zero = rest.find('\0');
  const std::string_view visual_text = rest.substr(0, zero);
  const std::string_view editor_text = zero == std::string_view::npos ? "" : rest.substr(zero + 1);
  const std::optional<std::string_view> visual =
      (set & 1) != 0 ? std::optional<std::string_view>(visual_text) : std::nullopt;
  const std::optional<std::string_view> editor =
      (set & 2) != 0 ? std::optional<std::string_view>(editor_text) : std::nullopt;

  std::string expected = "vi";
  if (editor && fenko::is_utf8(*editor)) expected = std::string(*editor);
  if (visual && fenko::is_utf8(*visual)) expected = std::string(*visual);
  FUZZ_CHECK(fenko::login_utils::editor_choice(visual, editor) == expected);
  return 0;
}
