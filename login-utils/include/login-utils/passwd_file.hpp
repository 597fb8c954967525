// /etc/passwd: its lines of seven ":"-separated fields, and the rewrite of
// one field of one account's lines through a temporary file under the
// shadow-file lock, as chfn (field 5) and chsh (field 7) do it.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"
#include "login-utils/passwd_lines.hpp"  // kPasswdPath

namespace fenko::login_utils {

// The fields of one line, split at every ":" (empty fields count; a line
// without ":" is one field). Numbered from 1 in the text, from 0 here.
std::vector<std::string_view> passwd_fields(std::string_view line);

// Whether the line is one of the user's: at least seven fields, and field 1
// equal to the name byte for byte.
bool passwd_line_of(std::string_view line, std::string_view user);

// The lines of the file's text: a "\n" ends a line, a "\r" right before it
// belongs to the ending, a last line without "\n" counts, an empty text has
// no lines.
std::vector<std::string_view> passwd_lines(std::string_view text);

// The new text of the file: every line of the user becomes its fields 1 to 7
// joined by ":" with field `field` (1 to 7) replaced by `value`; the other
// lines as they are; lines joined by "\n" with one "\n" at the end. The plain
// error "user not found" when no line is the user's.
Result<std::string> replace_passwd_field(std::string_view text, std::string_view user, int field,
                                         std::string_view value);

// The file step of the rewrite, with the lock already held: `path` read whole
// as UTF-8 text (its mode, owner and group noted), the new text made, written
// to `temp_path` (created or emptied, mode 0600, then given the owner, group
// and permission bits of `path` before the first byte), synced and closed,
// then renamed over `path`. Any failure is the error; the temporary file
// stays when the write, sync, close or rename failed.
Result<void> rewrite_passwd_file(const std::string& path, const std::string& temp_path, std::string_view user,
                                 int field, std::string_view value);

// How a rewrite failed: the lock was busy (nothing was read or written), or
// the error to show after the program's prefix.
struct RewriteFailure {
  bool lock_busy = false;
  Error error;
};

// The whole rewrite of /etc/passwd: the shadow-file lock (lckpwdf), the file
// step on "/etc/passwd" with "/etc/passwd.{pid}.tmp", and the lock released on
// every path after it was taken.
std::expected<void, RewriteFailure> passwd_rewrite(std::string_view user, int field, std::string_view value);

}  // namespace fenko::login_utils
