// Where the build put the programs, and which programs it built.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing {
namespace {

[[noreturn]] void copy_failed(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error("fenko-testing: " + what + " " + path + ": " + std::strerror(err));
}

// Whether every directory from the root down to `dir` has the search bit for
// others, along the path as written and along the directories it resolves to
// (a link inside a closed directory is no way in either).
bool searchable_by_others(const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(dir, ec);
  if (ec) return false;
  for (const std::filesystem::path& start : {dir, resolved}) {
    for (std::filesystem::path p = start;; p = p.parent_path()) {
      struct stat st{};
      if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
      if (p == p.parent_path()) break;
    }
  }
  return true;
}

// Copies `from` to the new file `to`, mode 0755. The descriptors are
// close-on-exec, so no program started meanwhile keeps the copy open for
// writing (which would make its execution fail with ETXTBSY).
void copy_program(const std::string& from, const std::string& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) copy_failed("cannot open", from, errno);
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
  if (!out) copy_failed("cannot create", to, errno);
  for (;;) {
    const ssize_t n = ::sendfile(out.get(), in.get(), nullptr, 1 << 20);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) copy_failed("cannot copy to", to, errno);
  }
  if (::fchmod(out.get(), 0755) != 0) copy_failed("cannot change the mode of", to, errno);
}

// The copies made by this test process: one directory under /tmp for each
// directory of originals, removed when the process that made them ends (a
// forked child that exits does not remove them).
struct Copies {
  std::mutex mutex;
  std::map<std::string, bool> searchable;     // directory of originals
  std::map<std::string, std::string> dirs;    // directory of originals -> its copy directory
  std::map<std::string, std::string> copies;  // original -> copy
  std::vector<std::string> made;
  pid_t owner = ::getpid();
};

Copies& copies() {
  static Copies* const all = [] {
    static Copies c;
    std::atexit([] {
      if (::getpid() != c.owner) return;
      for (const std::string& dir : c.made) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    });
    return &c;
  }();
  return *all;
}

}  // namespace

std::string reachable_path(const std::string& path) {
  const std::filesystem::path original(path);
  const std::string dir = original.parent_path().string();
  Copies& c = copies();
  std::lock_guard guard(c.mutex);
  auto known = c.searchable.find(dir);
  if (known == c.searchable.end()) known = c.searchable.emplace(dir, searchable_by_others(dir)).first;
  if (known->second) return path;
  if (auto found = c.copies.find(path); found != c.copies.end()) return found->second;
  // A program that was not built has no copy; its run reports it missing.
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return path;
  auto copy_dir = c.dirs.find(dir);
  if (copy_dir == c.dirs.end()) {
    std::string tmpl = "/tmp/fenko-programs-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) copy_failed("cannot create", tmpl, errno);
    c.made.push_back(tmpl);
    if (::chmod(tmpl.c_str(), 0755) != 0) copy_failed("cannot change the mode of", tmpl, errno);
    copy_dir = c.dirs.emplace(dir, tmpl).first;
  }
  std::string copy = copy_dir->second + "/" + original.filename().string();
  copy_program(path, copy);
  return c.copies.emplace(path, std::move(copy)).first->second;
}

std::string bin_path(std::string_view program) {
  return reachable_path(std::string(FENKO_BIN_DIR) + "/" + std::string(program));
}

std::string commands_dir() {
  return FENKO_COMMANDS_DIR;
}

std::string source_dir() {
  return FENKO_SOURCE_DIR;
}

bool sanitized_build() {
#ifdef FENKO_SANITIZE
  return true;
#else
  return false;
#endif
}

const std::vector<ProgramName>& all_programs() {
  static const std::vector<ProgramName> programs = {
#include "fenko_programs.inc"
  };
  return programs;
}

}  // namespace fenko::testing
