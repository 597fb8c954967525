// The candidate terminals of the message programs, and who sends a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::term_utils {

// The entries of the directory `dir` ("/dev/pts") as "{dir}/{name}", in the
// order the directory lists them, without the entries whose name ends in
// "ptmx". Nothing else is looked at (type, owner, mode). An unreadable
// directory gives no candidates.
std::vector<std::string> pts_candidates(const std::string& dir = "/dev/pts");

// The sender's name: USER when it is set, valid UTF-8, not empty, and names a
// user whose user ID is the caller's real one; for a USER naming anyone else
// (or no one), the name of the caller's real user ID, or `fallback` when that
// has no name. USER set but empty gives the empty name; USER unset or not
// UTF-8 gives `fallback`.
std::string sender_name(std::string_view fallback);

// The path of the terminal open on `fd` (ttyname_r), no value when it is not
// a terminal or its name cannot be had.
std::optional<std::string> terminal_name(int fd);

}  // namespace fenko::term_utils
