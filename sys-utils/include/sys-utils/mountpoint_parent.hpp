// mountpoint's rule for the directory that holds a path, by path arithmetic
// alone: no link is followed and no file is looked at.
#pragma once

#include <string>
#include <string_view>

namespace fenko::sys_utils {

// "/" for the root and for a path with no component; the path without its
// last component otherwise (empty components and "." after the first are
// dropped, components joined by one "/"). A relative path of one component
// has the directory that holds it as parent: "." for a name, ".." for "." and
// "../.." for "..".
std::string parent_path(std::string_view path);

}  // namespace fenko::sys_utils
