/*
 * Takes a comma-separated field apart, puts it together again and checks a value before it goes
 * into one.
 */
#include "login-utils/finger.hpp"

namespace fenko::login_utils::finger {

// Empty items keep their place: "a,,b" gives three items and an empty field gives one empty item,
// so join() restores the same text.
std::vector<std::string> split(std::string_view field) {
  std::vector<std::string> items;
  for (;;) {
    const std::size_t comma = field.find(',');
    items.emplace_back(field.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    field.remove_prefix(comma + 1);
  }
}

std::string join(const std::vector<std::string>& items) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += ',';
    joined += items[i];
  }
  return joined;
}

bool acceptable(std::string_view value) {
  for (const char c : value) {
    // Without the cast, a signed char would make the bytes of non-ASCII UTF-8 text negative, and
    // the test against 0x20 would refuse them.
    const auto byte = static_cast<unsigned char>(c);
    if (c == ':' || c == ',' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace fenko::login_utils::finger
