// The duplicate linker's steps: the directory walk, the check and comparison
// of two files and the replacement of a duplicate by a link to the kept file.
// Every step after the walk goes by descriptors opened beneath the starting
// points, so a name swapped for a symbolic link (or for another file) by
// someone who can write in a walked tree never steers a run elsewhere.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fenko/error.hpp"
#include "fenko/files.hpp"

namespace fenko::misc_utils {

// The identity of a file: its device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};
FileId file_id(const struct stat& st);

// One entry of the walk: its path (bytes as they stand), how many leading
// bytes are the starting point's own text, and its file type (S_IFMT bits).
// For a regular file (and an entry whose type the listing does not give),
// `status` is what fstatat of its name in its directory's descriptor gave
// without following links (stat of the text for the starting point), and
// `name_id` the identity of the name itself: the file's, except for a
// starting point given as a symbolic link, where it is the link's (lstat).
struct WalkEntry {
  std::string path;
  std::size_t start_length;
  mode_t type;
  struct stat status;
  FileId name_id;
};

// The starting point first (followed when it is a symbolic link), then every
// entry below it at any depth, each directory before its contents, in the
// order the directory lists them. Each directory below the start is opened
// relative to its parent's descriptor without following links, after its own
// entry has been visited; one that is a symbolic link by then, or that cannot
// be read, is passed over, as are a starting point that cannot be examined
// and a regular file whose name has gone by the time it is examined.
void walk(const std::string& start, const std::function<void(const WalkEntry&)>& visit);

// A regular file found by the walk, as the later steps know it: its path as
// text (bytes that are not UTF-8 replaced by U+FFFD), how many leading bytes
// of it are the starting point, and the identities the walk recorded (see
// WalkEntry). A name that was not UTF-8 no longer leads to the file recorded,
// so it fails the later checks.
struct FoundFile {
  std::string path;
  std::size_t start_length;
  FileId id;
  FileId name_id;
};

// The regular files of every starting point, in order, grouped by size, each
// group in the order found. `found`, when given, sees every entry of the walk
// before it is used (and, for a directory, before it is opened).
std::map<std::uint64_t, std::vector<FoundFile>> collect_files(
    const std::vector<std::string>& starts, const std::function<void(const WalkEntry&)>& found = {});

// Whether the two files hold the same bytes, read from the two descriptors in
// blocks of at most 64 KiB and stopped at the first difference; a read
// failure is the error.
Result<bool> same_content(int a, int b);

// Two files found identical, held open (O_PATH) as they were checked.
struct IdenticalPair {
  UniqueFd kept;
  UniqueFd duplicate;
  FileId kept_id;
  FileId duplicate_id;
};

// The pair checked and compared: each file opened without reaching a driver
// (the starting point by its text, anything below it beneath the starting
// point without following links), and passed over (no value) when an open
// fails, when either is not a regular file or is no longer the file the walk
// recorded, when owners, groups or modes differ, when the two inode numbers
// are equal, or when the contents differ or cannot be read. The contents are
// read from the files checked.
std::optional<IdenticalPair> identical_pair(const FoundFile& kept, const FoundFile& duplicate);

// Points inside the replace step where a test swaps names.
struct ReplaceHooks {
  std::function<void()> opened;   // the duplicate's directory opened, nothing linked yet
  std::function<void()> linked;   // the temporary name made
  std::function<void()> checked;  // the names checked, right before the rename
};

// The duplicate's name made a link to the kept file: the kept file linked
// from its descriptor into the duplicate's directory (opened beneath its
// starting point without following links) under ".{name}.hardlink.{pid}.{n}"
// (".hardlink.{pid}.{n}" when that name is too long), the first n from 0 that
// is free; then, only when the temporary name is the kept file and the
// duplicate's name is still the name the walk found, renamed over it. True
// when linked; false when a check failed or the rename found two names of one
// file (the temporary name removed, nothing changed); the error of a failed
// link or rename otherwise (nothing changed either).
Result<bool> replace_with_link(const IdenticalPair& pair, const FoundFile& duplicate,
                               const ReplaceHooks& hooks = {});

}  // namespace fenko::misc_utils
