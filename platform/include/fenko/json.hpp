// JSON text.
#pragma once

#include <string>
#include <string_view>

namespace fenko {

// A JSON string literal with its quotation marks: '"' and '\' get a
// backslash; \b, \f, \n, \r and \t stand for their control characters; any
// other byte below 0x20 is \u and four lower-case hex digits; every other
// byte stays as it is.
std::string json_string(std::string_view text);

}  // namespace fenko
