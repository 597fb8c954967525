#include "misc-utils/duplicates.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

namespace fenko {
namespace {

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

void walk_below(const std::string& dir, std::size_t start_length,
                const std::function<void(const WalkEntry&)>& visit) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    WalkEntry entry{join(dir, e->d_name), start_length, entry_type(e->d_type)};
    if (entry.type == 0) {
      struct stat st{};
      if (::lstat(entry.path.c_str(), &st) != 0) continue;
      entry.type = st.st_mode & S_IFMT;
    }
    visit(entry);
    if (entry.type == S_IFDIR) walk_below(entry.path, start_length, visit);
  }
  ::closedir(d);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Up to `buffer.size()` bytes, fewer only at the end of the file.
Result<std::size_t> read_block(int fd, std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void walk(const std::string& start, const std::function<void(const WalkEntry&)>& visit) {
  struct stat st{};
  if (::stat(start.c_str(), &st) != 0) return;
  const WalkEntry entry{start, start.size(), static_cast<mode_t>(st.st_mode & S_IFMT)};
  visit(entry);
  if (entry.type == S_IFDIR) walk_below(start, start.size(), visit);
}

Result<bool> same_content(const std::string& a, const std::string& b) {
  const Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  if (fa.get() < 0) return os_error();
  const Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (fb.get() < 0) return os_error();
  constexpr std::size_t kBlock = 64 * 1024;
  std::vector<char> ba(kBlock), bb(kBlock);
  while (true) {
    const std::size_t na = FENKO_TRY(read_block(fa.get(), ba));
    const std::size_t nb = FENKO_TRY(read_block(fb.get(), bb));
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na < kBlock) return true;
  }
}

Result<bool> replace_with_link(const std::string& kept, const struct stat& kept_id,
                               const std::string& duplicate, const struct stat& duplicate_id) {
  const std::size_t slash = duplicate.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : duplicate.substr(0, slash);
  const std::string name = slash == std::string::npos ? duplicate : duplicate.substr(slash + 1);
  const Fd dirfd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dirfd.get() < 0) return os_error();
  std::string temporary;
  for (unsigned long n = 0;; ++n) {
    temporary = fmt::format(".{}.hardlink.{}.{}", name, ::getpid(), n);
    if (::linkat(AT_FDCWD, kept.c_str(), dirfd.get(), temporary.c_str(), 0) == 0) break;
    if (errno != EEXIST) return os_error();
  }
  struct stat now_temporary{}, now_duplicate{};
  if (::fstatat(dirfd.get(), temporary.c_str(), &now_temporary, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(now_temporary, kept_id) ||
      ::fstatat(dirfd.get(), name.c_str(), &now_duplicate, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(now_duplicate, duplicate_id) || same_file(kept_id, duplicate_id)) {
    ::unlinkat(dirfd.get(), temporary.c_str(), 0);
    return false;
  }
  if (::renameat(dirfd.get(), temporary.c_str(), dirfd.get(), name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dirfd.get(), temporary.c_str(), 0);
    return os_error(error);
  }
  return true;
}

}  // namespace fenko
