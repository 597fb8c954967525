/*
 * Makes a random hexadecimal cookie: new_cookie draws four random bytes for each word, and
 * cookie_from_words turns every word into one digit.
 */
#include "misc-utils/cookie.hpp"

#include <span>

#include "fenko/bytes.hpp"
#include "fenko/random.hpp"

namespace fenko::misc_utils::cookie {

std::string cookie_from_words(const std::array<std::uint32_t, kWords>& words) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string cookie;
  cookie.reserve(kWords);
  // Only the low four bits pick the digit, so 0x1234abcd gives "d".
  for (std::uint32_t word : words) cookie.push_back(kDigits[word & 0x0F]);
  return cookie;
}

Result<std::string> new_cookie() {
  std::array<std::uint8_t, kWords * 4> bytes{};
  FENKO_TRY(random_bytes(bytes));
  std::array<std::uint32_t, kWords> words{};
  for (std::size_t i = 0; i < kWords; ++i)
    words[i] = load_le32(std::span<const std::uint8_t>(bytes).subspan(i * 4, 4));
  return cookie_from_words(words);
}

}  // namespace fenko::misc_utils::cookie
