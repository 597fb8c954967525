// Lists of group IDs as setpriv reads them: its "--groups" value and the
// "Groups:" line of a process status file.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace fenko::login_utils {

// The value split at every ",", each piece trimmed of white space and read as
// an unsigned 32-bit decimal number; pieces that are not such a number (empty
// ones included) are dropped. The numbers in their order, repeats kept.
std::vector<gid_t> parse_group_list(std::string_view text);

// The numbers of the first line that begins with "Groups:": the rest of that
// line trimmed, split at runs of white space, each word read as an unsigned
// 32-bit decimal number, words that are not dropped. Lines end at "\n", with
// a "\r" before it dropped. Empty when there is no such line. The text must
// be UTF-8 (the status file is read as text).
std::vector<gid_t> parse_status_groups(std::string_view status_text);

}  // namespace fenko::login_utils
