// The replacement text of the pattern renamer: "$name", "${name}" and "$$"
// expanded from the spans of a match's groups.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fenko::misc_utils {

// `groups[i]` is the text of group i (0 the whole match), no value for a
// group that took no part; `named` maps a group name to its number.
// A name of digits only is a group number, any other name is looked up in
// `named`; a group that does not exist or took no part gives empty text.
// Without braces a name is the longest run of ASCII letters, digits and "_".
// "$$" is one "$"; a "$" followed by none of a name character, "$" or a
// closed, non-empty pair of braces stands for itself ("${}" and "${1" stay).
std::string expand_replacement(std::string_view replacement,
                               std::span<const std::optional<std::string_view>> groups,
                               const std::map<std::string, int>& named);

}  // namespace fenko::misc_utils
