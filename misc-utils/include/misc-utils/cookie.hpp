// The random cookie: 32 lower-case hexadecimal digits, one from each of 32
// random 32-bit words.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fenko/error.hpp"

namespace fenko::misc_utils::cookie {

inline constexpr std::size_t kWords = 32;

// One digit per word, in order: the word's lowest four bits; the other 28 bits
// are not used.
std::string cookie_from_words(const std::array<std::uint32_t, kWords>& words);

// 32 words from the kernel's random source (getrandom), made into a cookie;
// the error is that of the system call.
Result<std::string> new_cookie();

}  // namespace fenko::misc_utils::cookie
