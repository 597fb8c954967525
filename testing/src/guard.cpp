/*
 * Tells by file name, also that of a link's target, whether a program is guarded, and with statfs
 * whether each guarded directory lies on a tmpfs.
 */
#include "guard.hpp"

#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace fenko::testing::detail {
namespace {

constexpr std::string_view kGuardedPrograms[] = {"qzchcpu", "qzrtcwake", "chcpu", "rtcwake"};
constexpr const char* kGuardedDirectories[] = {"/sys/devices/system/cpu", "/sys/class", "/sys/power"};

bool guarded_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view guarded : kGuardedPrograms)
    if (name == guarded) return true;
  return false;
}

}  // namespace

bool needs_hardware_guard(const std::string& path) {
  if (guarded_name(path)) return true;
  // realpath allocates its result, so free must release it; a path that cannot be resolved is
  // judged by its own name alone.
  const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved != nullptr && guarded_name(resolved.get());
}

const char* unguarded_directory(int& error) {
  for (const char* dir : kGuardedDirectories) {
    struct statfs fs{};
    if (::statfs(dir, &fs) != 0) {
      error = errno;
      return dir;
    }
    if (fs.f_type != TMPFS_MAGIC) {
      error = 0;
      return dir;
    }
  }
  // error is left as the caller had it; it means something only with a directory.
  return nullptr;
}

}  // namespace fenko::testing::detail
