// Temporary directories and image files.
#include "fenko/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fenko/testing/fixtures.hpp"

namespace fenko::testing {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error("fenko-testing: " + what + " " + path + ": " + std::strerror(err));
}

UniqueFd open_or_fail(const std::string& path, int flags, mode_t mode = 0644) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!fd) fail("cannot open", path, errno);
  return fd;
}

// Goes on after a short write or EINTR until all bytes are out; the offset is explicit, so the
// descriptor's own position is neither used nor moved.
void pwrite_all(int fd, const char* data, std::size_t len, std::uint64_t offset, const std::string& path) {
  while (len > 0) {
    ssize_t n = ::pwrite(fd, data, len, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path, errno);
    }
    data += n;
    len -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

// A 64-bit mixing function: every 8-byte word of a patterned file is the
// mix of its index and the seed, so no two 512-byte blocks look alike.
std::uint64_t mix(std::uint64_t x) {
  // Each step can be undone (the multipliers are odd), so different inputs never give the same
  // word; the addition keeps input 0 from mixing to 0.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

TempDir::TempDir() {
  std::string tmpl = "/tmp/fenko-test-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) fail("cannot create", tmpl, errno);
  // Reachable by the unprivileged user that drop_privileges runs as.
  ::chmod(tmpl.c_str(), 0755);
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(std::string_view name, std::string_view content, mode_t mode) const {
  std::string path = file(name);
  UniqueFd fd(open_or_fail(path, O_WRONLY | O_CREAT | O_TRUNC, mode));
  pwrite_all(fd.get(), content.data(), content.size(), 0, path);
  // open applies the umask and leaves an existing file's mode alone, so the mode is set again:
  // 0666 under umask 022 would otherwise end as 0644.
  if (::fchmod(fd.get(), mode) != 0) fail("cannot change the mode of", path, errno);
  return path;
}

// The key's end and the content's start choose the kind: "a/b/" makes a directory and ignores its
// content, "a/l" with "->../x" makes a link to ../x, and anything else becomes a file. Parent
// directories are made on the way.
void write_tree(const std::string& root, const std::map<std::string, std::string>& entries) {
  for (const auto& [rel, content] : entries) {
    const std::filesystem::path path = root + "/" + rel;
    std::filesystem::create_directories(rel.ends_with("/") ? path : path.parent_path());
    if (rel.ends_with("/")) continue;
    if (content.starts_with("->")) {
      std::filesystem::create_symlink(content.substr(2), path);
    } else {
      write_bytes(path, 0, content);
    }
  }
}

std::string read_bytes(const std::string& path, std::uint64_t offset, std::size_t len) {
  UniqueFd fd(open_or_fail(path, O_RDONLY));
  std::string out;
  char buf[65536];
  while (len > 0) {
    std::size_t want = len < sizeof buf ? len : sizeof buf;
    ssize_t n = ::pread(fd.get(), buf, want, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path, errno);
    }
    // End of file: the result is shorter than asked, without an error.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    len -= static_cast<std::size_t>(n);
  }
  return out;
}

void write_bytes(const std::string& path, std::uint64_t offset, std::string_view bytes) {
  // Without O_TRUNC, bytes outside the written range stay, so part of an existing file can be
  // changed in place.
  UniqueFd fd(open_or_fail(path, O_WRONLY | O_CREAT));
  pwrite_all(fd.get(), bytes.data(), bytes.size(), offset, path);
}

void make_sparse(const std::string& path, std::uint64_t size) {
  // Emptied first, so ftruncate extends from nothing and the whole file reads as zeros.
  UniqueFd fd(open_or_fail(path, O_WRONLY | O_CREAT | O_TRUNC));
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) fail("cannot resize", path, errno);
}

std::string pattern_bytes(std::uint64_t offset, std::size_t len, std::uint32_t seed) {
  std::string out(len, '\0');
  std::uint64_t word_index = offset / 8;
  // The seed sits from bit 40 up, clear of the index for offsets below 8 TiB (2^40 words of 8
  // bytes).
  std::uint64_t word = mix(word_index ^ (static_cast<std::uint64_t>(seed) << 40));
  for (std::size_t i = 0; i < len; ++i) {
    std::uint64_t pos = offset + i;
    if (pos / 8 != word_index) {
      word_index = pos / 8;
      word = mix(word_index ^ (static_cast<std::uint64_t>(seed) << 40));
    }
    // Lowest byte first: offset 13 is byte 5 of word 1, taken with a shift of 40. A byte depends
    // only on its offset and the seed, so any range can be made alone and compared with the file.
    out[i] = static_cast<char>((word >> (8 * (pos % 8))) & 0xff);
  }
  return out;
}

void make_patterned(const std::string& path, std::uint64_t size, std::uint32_t seed) {
  UniqueFd fd(open_or_fail(path, O_WRONLY | O_CREAT | O_TRUNC));
  constexpr std::uint64_t kChunk = 1 << 20;
  for (std::uint64_t off = 0; off < size; off += kChunk) {
    std::size_t n = static_cast<std::size_t>(size - off < kChunk ? size - off : kChunk);
    std::string chunk = pattern_bytes(off, n, seed);
    pwrite_all(fd.get(), chunk.data(), chunk.size(), off, path);
  }
}

}  // namespace fenko::testing
