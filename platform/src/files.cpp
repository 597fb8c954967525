/*
 * Wraps Linux file calls so that failures come back as Result values and descriptors are held by
 * UniqueFd. Path functions check for zero bytes before the system call, and the transfer loops
 * carry on after short counts and interrupted calls. Whole-file reading is built on these, then
 * text and attribute reading, and on top of that the lookups of block devices under a sysfs root
 * the caller supplies. Those lookups return an empty optional rather than an error, so their
 * callers cannot tell why a value is absent. Directory listing, links, file status and mount
 * tables stand beside them.
 */
#include "fenko/files.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "fenko/text.hpp"

namespace fenko {

// The self-check matters: without it the descriptor would be closed and then kept as if still
// open. A negative number means nothing is owned.
UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

// C calls stop at the first zero byte, so a name holding "a", a zero byte and "b" would otherwise
// reach the file "a".
Result<void> check_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return plain_error("path contains a zero byte");
  return {};
}

// Adds O_CLOEXEC to the caller's flags, so the descriptor does not leak into programs started by
// exec. `mode` matters only when the flags can create a file.
Result<UniqueFd> open_file(const std::string& path, int flags, mode_t mode) {
  FENKO_TRY(check_path(path));
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error();
  return UniqueFd(fd);
}

// Opens `name` relative to `dirfd`, with `resolve` passing the kernel's RESOLVE_ limits on how the
// path may be followed. The mode field stays zero, as openat2 demands when no file is created.
Result<UniqueFd> open_at(int dirfd, const std::string& name, int flags, std::uint64_t resolve) {
  FENKO_TRY(check_path(name));
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = resolve;
  long fd;
  do {
    // The C library has no wrapper for this call.
    fd = ::syscall(SYS_openat2, dirfd, name.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error();
  return UniqueFd(static_cast<int>(fd));
}

// Reads until `len` bytes are in or the file ends, so a count below `len` means end of file. An
// error after some bytes were read returns the error alone, without the count.
Result<std::size_t> read_full(int fd, void* buf, std::size_t len) {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::read(fd, p + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Like read_full, but at an explicit offset that advances with `done`, leaving the descriptor's
// own position unchanged.
Result<std::size_t> pread_full(int fd, void* buf, std::size_t len, std::uint64_t offset) {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// One write may accept only part of the buffer, so the rest is offered again from `done`. After an
// error some bytes may already have been written.
Result<void> write_all(int fd, const void* buf, std::size_t len) {
  auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::write(fd, p + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> pwrite_all(int fd, const void* buf, std::size_t len, std::uint64_t offset) {
  auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<std::string> read_file(const std::string& path) {
  auto fd = open_file(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  // Kernel attribute files report a size that says nothing about their
  // content, so read in chunks to the end rather than trusting fstat.
  constexpr std::size_t kChunk = 8192;
  std::string data;
  for (;;) {
    // The string grows by a full chunk, then shrinks to what arrived. A file of 10000 bytes takes
    // 8192 and then 1808, and the short count ends the loop; one of exactly 8192 needs a second
    // round that reads nothing.
    std::size_t old = data.size();
    data.resize(old + kChunk);
    auto n = read_full(fd->get(), data.data() + old, kChunk);
    if (!n) return std::unexpected(n.error());
    data.resize(old + *n);
    if (*n < kChunk) break;
  }
  return data;
}

Result<std::string> read_text_file(const std::string& path) {
  auto data = read_file(path);
  if (data && !is_utf8(*data)) return plain_error(std::string(kInvalidUtf8));
  return data;
}

std::optional<std::string> read_attribute(const std::string& path) {
  auto text = read_text_file(path);
  if (!text) return std::nullopt;
  return std::string(trim(*text));
}

// Opens without O_CREAT or O_TRUNC: the attribute must already exist, and the kernel acts on the
// write itself.
Result<void> write_attribute(const std::string& path, std::string_view value) {
  auto fd = FENKO_TRY(open_file(path, O_WRONLY));
  return write_all(fd.get(), value);
}

std::optional<std::string> sysfs_name(std::string_view device_path) {
  // The last component that is neither empty nor ".".
  std::string_view last;
  std::size_t i = 0;
  // For "/dev/sda/" the parts are "", "dev", "sda" and "", so "sda" stays in `last`. Without a
  // further slash, `i` becomes size + 1, which ends the loop.
  while (i <= device_path.size()) {
    std::size_t slash = device_path.find('/', i);
    if (slash == std::string_view::npos) slash = device_path.size();
    std::string_view part = device_path.substr(i, slash - i);
    if (!part.empty() && part != ".") last = part;
    i = slash + 1;
  }
  // "/" and "." leave no name, and ".." would lead out of the directory the name is put into.
  if (last.empty() || last == "..") return std::nullopt;
  return utf8_lossy(last);
}

namespace {

std::optional<std::uint64_t> parse_count(const std::string& text) {
  return parse_u64(trim(text));
}

std::string sys_path(std::string_view sys_root, std::string_view dir, std::string_view name,
                     std::string_view attribute) {
  std::string path;
  path.reserve(sys_root.size() + dir.size() + name.size() + attribute.size() + 2);
  path.append(sys_root).append(dir).append(name).append("/").append(attribute);
  return path;
}

}  // namespace

// The count is in the kernel's 512-byte units, whatever the device's own block size. Partitions
// have no entry directly under /block, only under /class/block, so the second path finds them.
std::optional<std::uint64_t> device_sector_count(std::string_view device_path, std::string_view sys_root) {
  auto name = sysfs_name(device_path);
  if (!name) return std::nullopt;
  // The second file is only for when the first cannot be read at all, not
  // for when it holds something that is not a number.
  auto text = read_text_file(sys_path(sys_root, "/block/", *name, "size"));
  if (!text) text = read_text_file(sys_path(sys_root, "/class/block/", *name, "size"));
  if (!text) return std::nullopt;
  return parse_count(*text);
}

std::optional<std::uint64_t> class_block_sector_count(std::string_view device_path,
                                                      std::string_view sys_root) {
  std::string name = sysfs_name(device_path).value_or(std::string());
  auto text = read_text_file(sys_path(sys_root, "/class/block/", name, "size"));
  if (!text) return std::nullopt;
  return parse_count(*text);
}

std::optional<std::string> block_attribute(std::string_view device_path, std::string_view attribute,
                                           std::string_view sys_root) {
  std::string name = sysfs_name(device_path).value_or(std::string());
  return read_attribute(sys_path(sys_root, "/block/", name, attribute));
}

Result<std::vector<std::string>> list_directory(const std::string& path) {
  FENKO_TRY(check_path(path));
  DIR* dir = ::opendir(path.c_str());  // the C library opens it close-on-exec
  if (dir == nullptr) return os_error();
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // Saved first because closedir may change errno.
      const int code = errno;
      ::closedir(dir);
      if (code != 0) return os_error(code);
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// Hands out names one at a time, without building a list. The view points into readdir's buffer,
// so `each` must copy a name it wants to keep.
Result<void> each_directory_entry(const std::string& path,
                                  const std::function<void(std::string_view)>& each) {
  FENKO_TRY(check_path(path));
  DIR* dir = ::opendir(path.c_str());  // the C library opens it close-on-exec
  if (dir == nullptr) return os_error();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  ::closedir(dir);
  return {};
}

Result<std::string> read_link(const std::string& path) {
  FENKO_TRY(check_path(path));
  // readlink adds no terminator and does not report a cut. A target of exactly 256 bytes fills the
  // buffer, so it is read again with 512.
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return os_error();
    // A target that fills the buffer may have been cut: read again with more room.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

Result<struct stat> file_status(const std::string& path) {
  FENKO_TRY(check_path(path));
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return os_error();
  return st;
}

// Describes a symbolic link itself, where file_status follows it to its target.
Result<struct stat> link_status(const std::string& path) {
  FENKO_TRY(check_path(path));
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return os_error();
  return st;
}

void read_mount_entries(int fd, const std::function<void(const MountEntry&)>& each) {
  LineReader reader(fd);
  for (;;) {
    auto line = reader.next();
    if (!line) {
      // A line that is not UTF-8 is left out; any other read error ends
      // the table as if the file ended there.
      if (!line.error().is_os()) continue;
      return;
    }
    if (!*line) return;
    auto fields = split_white(**line);
    // Lines with fewer than four fields are skipped; fields after the fourth are ignored.
    if (fields.size() < 4) continue;
    each(MountEntry{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                    std::string(fields[3])});
  }
}

Result<std::vector<MountEntry>> read_mount_table(const std::string& path) {
  auto fd = FENKO_TRY(open_file(path, O_RDONLY));
  std::vector<MountEntry> entries;
  read_mount_entries(fd.get(), [&entries](const MountEntry& e) { entries.push_back(e); });
  return entries;
}

}  // namespace fenko
