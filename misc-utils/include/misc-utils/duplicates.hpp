// The duplicate linker's steps: the directory walk, the comparison of two
// files and the replacement of a duplicate by a link to the kept file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fenko/error.hpp"

namespace fenko {

// One entry of the walk: its path (bytes as they stand), how many leading
// bytes are the starting point's own text, and its file type (S_IFMT bits).
struct WalkEntry {
  std::string path;
  std::size_t start_length;
  mode_t type;
};

// The starting point first (followed when it is a symbolic link), then every
// entry below it at any depth, each directory before its contents, in the
// order the directory lists them; links below the start are not followed.
// The type comes from the listing or, where it has none, from lstat. A
// starting point that cannot be examined and directories that cannot be read
// are passed over.
void walk(const std::string& start, const std::function<void(const WalkEntry&)>& visit);

// Whether the two files hold the same bytes, read in blocks of at most 64 KiB
// from both and stopped at the first difference; an open or read failure is
// the error.
Result<bool> same_content(const std::string& a, const std::string& b);

// The duplicate's name made a link to the kept file: the kept path linked into
// the duplicate's directory (opened once) under ".{name}.hardlink.{pid}.{n}",
// the first n from 0 that is free; then, only when the temporary name is the
// kept file (`kept_id`: device and inode as lstat gave them) and the
// duplicate's name is still the duplicate (`duplicate_id`), renamed over it.
// True when linked; false when a check failed (the temporary name removed,
// nothing changed); the error of a failed link or rename otherwise.
Result<bool> replace_with_link(const std::string& kept, const struct stat& kept_id,
                               const std::string& duplicate, const struct stat& duplicate_id);

}  // namespace fenko
