#include "misc-utils/device_tag.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <memory>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::misc_utils::tags {
namespace {

// The link directory of a key, compared exactly.
std::optional<std::string_view> link_directory(std::string_view key) {
  if (key == "LABEL") return "/dev/disk/by-label";
  if (key == "UUID") return "/dev/disk/by-uuid";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> tag_link(std::string_view tag) {
  const auto eq = tag.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto dir = link_directory(trim(tag.substr(0, eq)));
  if (!dir) return std::nullopt;
  const std::string_view value = trim(tag.substr(eq + 1));
  // A link name never holds "/", and ".." would leave the link directory:
  // such a value names no link.
  if (value.find('/') != std::string_view::npos || value == "..") return std::nullopt;
  return std::string(*dir) + "/" + std::string(value);
}

std::optional<std::string> resolve_link(const std::string& link) {
  if (!file_status(link)) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(link.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return utf8_lossy(real.get());
}

}  // namespace fenko::misc_utils::tags
