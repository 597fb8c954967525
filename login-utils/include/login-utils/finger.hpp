// The finger information, field 5 of a passwd line, as chfn reads and writes
// it: items separated by commas, the first four being the full name, the room
// number, the work phone and the home phone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::login_utils::finger {

// The items between the commas, in order, none dropped: "" is one empty item
// and "a,,b," four.
std::vector<std::string> split(std::string_view field);

// The items joined by commas: join(split(field)) == field.
std::string join(const std::vector<std::string>& items);

// Whether a value given for an item keeps the field (and the line) whole and
// hides nothing on a terminal: no ':', no ',', no byte below 0x20 and no 0x7F.
bool acceptable(std::string_view value);

}  // namespace fenko::login_utils::finger
