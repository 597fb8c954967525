// Files, descriptors and the kernel's attribute trees.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"

namespace fenko {

// An owned descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Every function here that takes a path calls this first: a path holding a
// zero byte cannot reach the system and is the plain error
// "path contains a zero byte".
Result<void> check_path(std::string_view path);

// open(2) with O_CLOEXEC added, retried on EINTR; files are created 0666.
Result<UniqueFd> open_file(const std::string& path, int flags, mode_t mode = 0666);

// openat2(2) of `name` relative to the directory `dirfd` with O_CLOEXEC added,
// retried on EINTR; `resolve` holds the RESOLVE_* bits that restrict the
// lookup (RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS, ...). Not for creating files.
Result<UniqueFd> open_at(int dirfd, const std::string& name, int flags, std::uint64_t resolve);

// Loops that resume after short transfers and retry on EINTR.
// read_full stops early only at the end of input; returns the bytes read.
Result<std::size_t> read_full(int fd, void* buf, std::size_t len);
Result<std::size_t> pread_full(int fd, void* buf, std::size_t len, std::uint64_t offset);
Result<void> write_all(int fd, const void* buf, std::size_t len);
Result<void> pwrite_all(int fd, const void* buf, std::size_t len, std::uint64_t offset);
inline Result<void> write_all(int fd, std::string_view s) {
  return write_all(fd, s.data(), s.size());
}

// The whole file as bytes, or as UTF-8 text (content that is not UTF-8 is
// the plain error kInvalidUtf8).
Result<std::string> read_file(const std::string& path);
Result<std::string> read_text_file(const std::string& path);

// The names of a directory's entries as the bytes stand, in the order the
// directory gives them, "." and ".." left out. A failed open or a failed read
// of an entry is the error; no partial list is returned.
Result<std::vector<std::string>> list_directory(const std::string& path);

// The same entries handed to `each` one at a time while the directory is
// open. A failed open is the error; a failed read of an entry ends the
// listing there without one.
Result<void> each_directory_entry(const std::string& path, const std::function<void(std::string_view)>& each);

// The target of a symbolic link (readlink(2)) as the bytes stand, whatever
// its length.
Result<std::string> read_link(const std::string& path);

// stat(2), following symbolic links, and lstat(2).
Result<struct stat> file_status(const std::string& path);
Result<struct stat> link_status(const std::string& path);

// The kernel attribute read: the file read whole as UTF-8 text and trimmed;
// no value when it cannot be read (the caller supplies its default).
std::optional<std::string> read_attribute(const std::string& path);
// The kernel attribute write: the existing file opened write-only (never
// created or truncated), the whole value in one write, closed.
Result<void> write_attribute(const std::string& path, std::string_view value);

// The sysfs name of a device path: its last component ("/dev//sda/" -> "sda");
// no value for "", "/", "." or a last component "..". Links are not resolved;
// bytes that are not UTF-8 become U+FFFD.
std::optional<std::string> sysfs_name(std::string_view device_path);

// The device sector count: /sys/block/{name}/size, and only when that cannot be
// read, /sys/class/block/{name}/size; trimmed, strict unsigned 64-bit. No value
// for a path with no sysfs name.
// `sys_root` stands for "/sys" (tests point it at a fixture tree).
std::optional<std::uint64_t> device_sector_count(std::string_view device_path,
                                                 std::string_view sys_root = "/sys");
// Only /sys/class/block/{name}/size; a path with no sysfs name reads
// "/sys/class/block//size".
std::optional<std::uint64_t> class_block_sector_count(std::string_view device_path,
                                                      std::string_view sys_root = "/sys");
// "/sys/block/{name}/{attribute}" read as a kernel attribute; a path with no
// sysfs name gives "/sys/block//{attribute}".
std::optional<std::string> block_attribute(std::string_view device_path, std::string_view attribute,
                                           std::string_view sys_root = "/sys");

// One line of the mount table: whitespace-separated fields, escapes untouched.
struct MountEntry {
  std::string source;
  std::string target;
  std::string fs_type;
  std::string options;
};
// The mount table open on `fd`, read line by line through the line reader:
// each entry goes to `each` as soon as its line is read, before the next line
// is read. Lines with fewer than four fields and lines that are not UTF-8 are
// skipped; any other read error ends the table there. Does not own fd.
void read_mount_entries(int fd, const std::function<void(const MountEntry&)>& each);
// "/proc/mounts" (or another table of the same form) opened and read whole by
// read_mount_entries. Only a failed open is an error.
Result<std::vector<MountEntry>> read_mount_table(const std::string& path = "/proc/mounts");

}  // namespace fenko
