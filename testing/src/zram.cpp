// zram devices added through zram-control for one test and removed again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "fenko/files.hpp"
#include "fenko/testing/devices.hpp"
#include "fenko/text.hpp"

namespace fenko::testing {
namespace {

constexpr std::string_view kHotAdd = "/sys/class/zram-control/hot_add";
constexpr std::string_view kHotRemove = "/sys/class/zram-control/hot_remove";

}  // namespace

bool ZramDevice::control_usable() {
  auto add = file_status(std::string(kHotAdd));
  auto remove = file_status(std::string(kHotRemove));
  return add && remove && (add->st_mode & S_IRUSR) != 0 && (remove->st_mode & S_IWUSR) != 0;
}

ZramDevice::ZramDevice() {
  const auto before = list_directory("/sys/block");
  if (!before) return;
  auto text = read_attribute(std::string(kHotAdd));
  if (!text) return;
  auto index = parse_u32(*text);
  if (!index) return;
  const std::string added = "zram" + std::to_string(*index);
  if (std::ranges::find(*before, added) != before->end()) return;
  if (!file_status("/sys/block/" + added)) return;
  index_ = index;
}

ZramDevice::~ZramDevice() {
  if (!index_) return;
  // A device probe started by the new device's events may hold it open
  // for a moment; the removal is retried while it is busy.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto fd = open_file(std::string(kHotRemove), O_WRONLY);
    if (!fd) return;
    auto done = write_all(fd->get(), std::to_string(*index_));
    if (done || done.error().code != EBUSY) return;
    ::usleep(100 * 1000);
  }
}

std::string ZramDevice::name() const {
  return "zram" + std::to_string(*index_);
}

std::string ZramDevice::path() const {
  return "/dev/" + name();
}

std::string ZramDevice::attribute(std::string_view attr) const {
  return read_attribute("/sys/block/" + name() + "/" + std::string(attr)).value_or("?");
}

}  // namespace fenko::testing
