#include "misc-utils/duplicates.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <linux/openat2.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "fenko/text.hpp"

namespace fenko::misc_utils {
namespace {

// Below a starting point: no symbolic link in any component, nothing above it.
constexpr std::uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;

mode_t entry_type(unsigned char d_type) {
  switch (d_type) {
    case DT_REG:
      return S_IFREG;
    case DT_DIR:
      return S_IFDIR;
    case DT_LNK:
      return S_IFLNK;
    case DT_CHR:
      return S_IFCHR;
    case DT_BLK:
      return S_IFBLK;
    case DT_FIFO:
      return S_IFIFO;
    case DT_SOCK:
      return S_IFSOCK;
    default:
      return 0;
  }
}

std::string join(const std::string& dir, const char* name) {
  std::string path = dir;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

void walk_below(UniqueFd dir, const std::string& path, std::size_t start_length,
                const std::function<void(const WalkEntry&)>& visit) {
  DIR* d = ::fdopendir(dir.get());
  if (d == nullptr) return;
  dir.release();
  const int fd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    WalkEntry entry{join(path, e->d_name), start_length, entry_type(e->d_type), {}, {}};
    if (entry.type == 0 || entry.type == S_IFREG) {
      if (::fstatat(fd, e->d_name, &entry.status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (entry.type == 0) entry.type = entry.status.st_mode & S_IFMT;
      entry.name_id = file_id(entry.status);
    }
    visit(entry);
    if (entry.type != S_IFDIR) continue;
    // Opened only now, after its entry was visited: whatever the name is by
    // then, a symbolic link is not followed.
    auto sub = open_at(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, kBeneath);
    if (sub) walk_below(std::move(*sub), entry.path, start_length, visit);
  }
  ::closedir(d);
}

// The path of a file below its starting point, relative to it.
std::string_view below_start(const FoundFile& f) {
  std::string_view rest = std::string_view(f.path).substr(f.start_length);
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return rest;
}

std::string start_of(const FoundFile& f) {
  return f.path.substr(0, f.start_length);
}

bool is_start(const FoundFile& f) {
  return f.path.size() == f.start_length;
}

// The file opened for the checks, reaching no driver: a starting point by its
// text (followed when it is a link), anything else beneath its starting point.
Result<UniqueFd> open_checked(const FoundFile& f) {
  if (is_start(f)) return open_file(start_of(f), O_PATH);
  const UniqueFd start = FENKO_TRY(open_file(start_of(f), O_PATH | O_DIRECTORY));
  return open_at(start.get(), std::string(below_start(f)), O_PATH | O_NOFOLLOW, kBeneath);
}

// The file held by an O_PATH descriptor, opened again for reading.
Result<UniqueFd> open_for_reading(const UniqueFd& fd) {
  return open_file(fmt::format("/proc/self/fd/{}", fd.get()), O_RDONLY | O_NOCTTY);
}

// The directory that holds the duplicate's name, and that name.
struct Place {
  UniqueFd dir;
  std::string name;
};

Result<Place> place_of(const FoundFile& f) {
  if (is_start(f)) {
    const std::string text = start_of(f);
    const std::size_t slash = text.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    return Place{FENKO_TRY(open_file(dir, O_PATH | O_DIRECTORY)),
                 slash == std::string::npos ? text : text.substr(slash + 1)};
  }
  UniqueFd start = FENKO_TRY(open_file(start_of(f), O_PATH | O_DIRECTORY));
  const std::string_view rest = below_start(f);
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return Place{std::move(start), std::string(rest)};
  return Place{FENKO_TRY(open_at(start.get(), std::string(rest.substr(0, slash)),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW, kBeneath)),
               std::string(rest.substr(slash + 1))};
}

std::optional<FileId> id_at(int dir, const std::string& name) {
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return file_id(st);
}

}  // namespace

FileId file_id(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

void walk(const std::string& start, const std::function<void(const WalkEntry&)>& visit) {
  WalkEntry entry{start, start.size(), 0, {}, {}};
  struct stat name{};
  if (::stat(start.c_str(), &entry.status) != 0 || ::lstat(start.c_str(), &name) != 0) return;
  entry.type = entry.status.st_mode & S_IFMT;
  entry.name_id = file_id(name);
  visit(entry);
  if (entry.type != S_IFDIR) return;
  auto dir = open_file(start, O_RDONLY | O_DIRECTORY);
  if (dir) walk_below(std::move(*dir), start, start.size(), visit);
}

std::map<std::uint64_t, std::vector<FoundFile>> collect_files(
    const std::vector<std::string>& starts, const std::function<void(const WalkEntry&)>& found) {
  std::map<std::uint64_t, std::vector<FoundFile>> groups;
  for (const std::string& start : starts) {
    walk(start, [&](const WalkEntry& entry) {
      if (found) found(entry);
      if (entry.type != S_IFREG) return;
      const std::string_view path(entry.path);
      const std::string start_text = utf8_lossy(path.substr(0, entry.start_length));
      groups[static_cast<std::uint64_t>(entry.status.st_size)].push_back(
          {start_text + utf8_lossy(path.substr(entry.start_length)), start_text.size(), file_id(entry.status),
           entry.name_id});
    });
  }
  return groups;
}

Result<bool> same_content(int a, int b) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::vector<char> ba(kBlock), bb(kBlock);
  while (true) {
    const std::size_t na = FENKO_TRY(read_full(a, ba.data(), kBlock));
    const std::size_t nb = FENKO_TRY(read_full(b, bb.data(), kBlock));
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na < kBlock) return true;
  }
}

std::optional<IdenticalPair> identical_pair(const FoundFile& kept, const FoundFile& duplicate) {
  auto k = open_checked(kept);
  if (!k) return std::nullopt;
  auto d = open_checked(duplicate);
  if (!d) return std::nullopt;
  struct stat sk{}, sd{};
  if (::fstat(k->get(), &sk) != 0 || ::fstat(d->get(), &sd) != 0) return std::nullopt;
  if (!S_ISREG(sk.st_mode) || !S_ISREG(sd.st_mode)) return std::nullopt;
  if (file_id(sk) != kept.id || file_id(sd) != duplicate.id) return std::nullopt;
  // Already one file (the device numbers are not compared).
  if (sk.st_ino == sd.st_ino) return std::nullopt;
  // Files of different owners or modes are never merged: one would take the
  // other's owner and mode.
  if (sk.st_uid != sd.st_uid || sk.st_gid != sd.st_gid || sk.st_mode != sd.st_mode) return std::nullopt;
  const auto rk = open_for_reading(*k);
  if (!rk) return std::nullopt;
  const auto rd = open_for_reading(*d);
  if (!rd) return std::nullopt;
  const auto same = same_content(rk->get(), rd->get());
  if (!same || !*same) return std::nullopt;
  return IdenticalPair{std::move(*k), std::move(*d), file_id(sk), file_id(sd)};
}

Result<bool> replace_with_link(const IdenticalPair& pair, const FoundFile& duplicate,
                               const ReplaceHooks& hooks) {
  const Place place = FENKO_TRY(place_of(duplicate));
  const int dir = place.dir.get();
  if (hooks.opened) hooks.opened();
  // Linked through the descriptor, so the file linked is the file compared
  // (for a starting point given as a link, its target), whatever its name is
  // by now; this form needs no privilege.
  const std::string kept = fmt::format("/proc/self/fd/{}", pair.kept.get());
  std::string prefix = fmt::format(".{}.hardlink.{}.", place.name, ::getpid());
  bool short_form = false;
  std::string temporary;
  for (unsigned long n = 0;;) {
    temporary = prefix + std::to_string(n);
    if (::linkat(AT_FDCWD, kept.c_str(), dir, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno == EEXIST) {
      ++n;
    } else if (errno == ENAMETOOLONG && !short_form) {
      // A long name leaves no room for the usual form.
      prefix = fmt::format(".hardlink.{}.", ::getpid());
      short_form = true;
      n = 0;
    } else {
      return os_error();
    }
  }
  if (hooks.linked) hooks.linked();
  if (id_at(dir, temporary) != pair.kept_id || id_at(dir, place.name) != duplicate.name_id) {
    ::unlinkat(dir, temporary.c_str(), 0);
    return false;
  }
  if (hooks.checked) hooks.checked();
  if (::renameat(dir, temporary.c_str(), dir, place.name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir, temporary.c_str(), 0);
    return os_error(error);
  }
  // A rename between two names of one file does nothing: the duplicate's name
  // was made the kept file by someone else in the meantime.
  if (id_at(dir, temporary) == pair.kept_id) {
    ::unlinkat(dir, temporary.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace fenko::misc_utils
