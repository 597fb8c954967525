#include "login-utils/shadow.hpp"

#include "fenko/files.hpp"

namespace fenko::login {

HashClass classify_hash(std::string_view hash) {
  if (hash.empty()) return HashClass::empty;
  if (hash == "!" || hash == "*" || hash == "!!") return HashClass::locked;
  return HashClass::setting;
}

std::optional<std::string_view> find_shadow_hash(std::string_view text, std::string_view account) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (line.substr(0, colon) != account) continue;
    const std::string_view rest = line.substr(colon + 1);
    return rest.substr(0, rest.find(':'));
  }
  return std::nullopt;
}

std::optional<std::string> read_shadow_hash(std::string_view account, const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return std::nullopt;
  const auto hash = find_shadow_hash(*text, account);
  if (!hash) return std::nullopt;
  return std::string(*hash);
}

}  // namespace fenko::login
