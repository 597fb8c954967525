/*
 * Replaces one field of one user's line in the account file. The text is read whole, changed in
 * memory, written to a temporary file and renamed over the old one. passwd_rewrite holds the
 * lckpwdf lock around all of this and gives it back whether the rewrite worked or not.
 * rewrite_passwd_file takes no lock itself, so a direct caller must keep other writers out. The
 * splitting functions return views into the text they are given, which has to outlive them.
 */
#include "login-utils/passwd_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <shadow.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {

std::vector<std::string_view> passwd_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t colon = line.find(':');
    fields.push_back(line.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    line.remove_prefix(colon + 1);
  }
}

bool passwd_line_of(std::string_view line, std::string_view user) {
  const std::vector<std::string_view> fields = passwd_fields(line);
  return fields.size() >= 7 && fields[0] == user;
}

std::vector<std::string_view> passwd_lines(std::string_view text) {
  return lines_of(text);
}

Result<std::string> replace_passwd_field(std::string_view text, std::string_view user, int field,
                                         std::string_view value) {
  std::string updated;
  // Room for the old text, the new value and one newline that the last line may have lacked.
  updated.reserve(text.size() + value.size() + 1);
  bool found = false;
  for (const std::string_view line : passwd_lines(text)) {
    if (passwd_line_of(line, user)) {
      found = true;
      const std::vector<std::string_view> fields = passwd_fields(line);
      for (int i = 0; i < 7; ++i) {
        if (i > 0) updated += ':';
        // `field` counts from 1: with 5, the value goes in at i = 4 and the other six are copied.
        // Indexing up to 6 relies on the size check in passwd_line_of.
        updated += i + 1 == field ? value : fields[static_cast<std::size_t>(i)];
      }
    } else {
      updated += line;
    }
    updated += '\n';
  }
  if (!found) return plain_error("user not found");
  return updated;
}

namespace {

// The whole file behind `fd`.
Result<std::string> read_all(int fd) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const std::size_t got = FENKO_TRY(read_full(fd, buffer, sizeof buffer));
    text.append(buffer, got);
    // A short count is taken as the end of the file; a file of exactly 8192 bytes needs a second
    // round, which gets 0.
    if (got < sizeof buffer) return text;
  }
}

}  // namespace

Result<void> rewrite_passwd_file(const std::string& path, const std::string& temp_path, std::string_view user,
                                 int field, std::string_view value) {
  std::string text;
  struct stat status{};
  {
    const UniqueFd in = FENKO_TRY(open_file(path, O_RDONLY));
    // Asked of the open descriptor, so owner and mode belong to the same file the text comes from,
    // even if the path is replaced meanwhile.
    if (::fstat(in.get(), &status) != 0) return os_error();
    text = FENKO_TRY(read_all(in.get()));
  }
  if (!is_utf8(text)) return plain_error(std::string(kInvalidUtf8));
  const std::string updated = FENKO_TRY(replace_passwd_field(text, user, field, value));

  // Created (or emptied) private to root, then given the account file's
  // owner, group and permission bits before anything is in it; the umask
  // plays no part.
  UniqueFd out = FENKO_TRY(open_file(temp_path, O_WRONLY | O_CREAT | O_TRUNC, 0600));
  if (::fchown(out.get(), status.st_uid, status.st_gid) != 0) return os_error();
  // The mask drops the file type: 0100644 becomes 0644. It follows fchown because a change of
  // owner can clear the set-ID bits.
  if (::fchmod(out.get(), status.st_mode & 07777) != 0) return os_error();
  FENKO_TRY(write_all(out.get(), updated));
  // Only a file that is whole on the disk may take the account file's place.
  if (::fsync(out.get()) != 0) return os_error();
  // release() gives up ownership, so the destructor does not close the descriptor again and a
  // failed close is noticed before the rename.
  if (::close(out.release()) != 0) return os_error();
  // Within one directory the rename is atomic: a reader opening the path finds the old file or the
  // new one, never a part.
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return os_error();
  return {};
}

std::expected<void, RewriteFailure> passwd_rewrite(std::string_view user, int field, std::string_view value) {
  if (::lckpwdf() != 0) return std::unexpected(RewriteFailure{.lock_busy = true, .error = Error::last_os()});
  // The result is kept, not returned at once, so that the unlock below runs on failure too.
  // Process 123 writes to the account path plus ".123.tmp", in the same directory as the rename
  // needs.
  Result<void> done =
      rewrite_passwd_file(kPasswdPath, fmt::format("{}.{}.tmp", kPasswdPath, ::getpid()), user, field, value);
  ::ulckpwdf();
  if (!done) return std::unexpected(RewriteFailure{.lock_busy = false, .error = done.error()});
  return {};
}

}  // namespace fenko::login_utils
