// Text that a sender supplies, made safe for another user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace fenko::term_utils {

// Every character as it is, except the controls: newline and tab stay;
// U+0000-U+001F and U+007F become "^" and the character of the control's code
// XOR 0x40 (ESC is "^["); U+0080-U+009F become "M-^" and the character of
// (code - 0x80) XOR 0x40 (U+009B is "M-^["). Meant for valid UTF-8; any other
// byte stays as it is.
std::string terminal_safe(std::string_view text);

}  // namespace fenko::term_utils
