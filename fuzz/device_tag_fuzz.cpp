// A filesystem tag and its link on any bytes. Up to the first zero byte is a
// tag, whose link comes from a model of the split, the trimming and the key
// table (valid UTF-8 only, as the command line gives it). Each byte after it
// picks a path component, and the components joined by "/" become the target
// of a link in a small tree (a directory dev/disk/by-label holding the link,
// a file dev/sda2); what the link resolves to comes from a model that walks
// the components over the tree.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/device_tag.hpp"

namespace {

// The text without White_Space at either end.
std::string trimmed(std::string_view text) {
  std::u32string points = fenko::utf8_decode(text);
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && fenko::is_white_space(points[first])) ++first;
  while (last > first && fenko::is_white_space(points[last - 1])) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) fenko::utf8_append(out, points[i]);
  return out;
}

std::optional<std::string> model_link(std::string_view tag) {
  const std::size_t eq = tag.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string key = trimmed(tag.substr(0, eq));
  const std::string value = trimmed(tag.substr(eq + 1));
  std::string dir;
  if (key == "LABEL")
    dir = "/dev/disk/by-label/";
  else if (key == "UUID")
    dir = "/dev/disk/by-uuid/";
  else
    return std::nullopt;
  if (value == ".." || value.find('/') != std::string::npos) return std::nullopt;
  return dir + value;
}

constexpr std::array<std::string_view, 8> kComponents = {"..",       ".",    "dev", "disk",
                                                         "by-label", "sda2", "x",   "L"};

enum class Kind { missing, directory, file, link };

// What the tree holds at a path (components from its root).
Kind kind_of(const std::vector<std::string_view>& path) {
  static const std::vector<std::vector<std::string_view>> directories = {
      {}, {"dev"}, {"dev", "disk"}, {"dev", "disk", "by-label"}};
  for (const auto& d : directories)
    if (path == d) return Kind::directory;
  if (path == std::vector<std::string_view>{"dev", "sda2"}) return Kind::file;
  if (path == std::vector<std::string_view>{"dev", "disk", "by-label", "L"}) return Kind::link;
  return Kind::missing;
}

// Where the link's target leads, from the link's directory: a component after
// a file, a missing name or the link itself (a loop) end the walk with no
// value.
std::optional<std::vector<std::string_view>> model_resolve(const std::vector<std::string_view>& components) {
  std::vector<std::string_view> at = {"dev", "disk", "by-label"};
  for (const std::string_view c : components) {
    if (kind_of(at) != Kind::directory) return std::nullopt;
    if (c == ".") continue;
    if (c == "..") {
      at.pop_back();
      continue;
    }
    at.push_back(c);
    const Kind kind = kind_of(at);
    if (kind == Kind::missing || kind == Kind::link) return std::nullopt;
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t zero = std::min(input.find('\0'), input.size());
  const std::string_view tag = input.substr(0, zero);
  if (fenko::is_utf8(tag)) FUZZ_CHECK(fenko::misc_utils::tags::tag_link(tag) == model_link(tag));
  if (zero + 1 >= input.size()) return 0;

  // The components; a ".." that would leave the tree's root is left out, and
  // the walk keeps to 64 of them.
  std::vector<std::string_view> components;
  std::size_t depth = 3;
  for (std::size_t i = zero + 1; i < input.size() && components.size() < 64; ++i) {
    const std::string_view c = kComponents[static_cast<std::uint8_t>(input[i]) % kComponents.size()];
    if (c == "..") {
      if (depth == 0) continue;
      --depth;
    } else if (c != ".") {
      ++depth;
    }
    components.push_back(c);
  }
  if (components.empty()) return 0;
  std::string target;
  for (const std::string_view c : components) {
    if (!target.empty()) target += '/';
    target += c;
  }

  // The tree is made once; each run replaces only the link.
  static fenko::fuzz::TempTree tree;
  static const std::string root = [] {
    tree.file("dev/sda2", "");
    tree.link("dev/disk/by-label/L", ".");
    char* real = ::realpath(tree.root().c_str(), nullptr);
    FUZZ_CHECK(real != nullptr);
    std::string path(real);
    ::free(real);
    return path;
  }();
  const std::string link = tree.root() + "/dev/disk/by-label/L";
  FUZZ_CHECK(::unlink(link.c_str()) == 0 && ::symlink(target.c_str(), link.c_str()) == 0);

  std::optional<std::string> expected;
  if (const auto at = model_resolve(components)) {
    expected = root;
    for (const std::string_view c : *at) expected = *expected + "/" + std::string(c);
  }
  FUZZ_CHECK(fenko::misc_utils::tags::resolve_link(link) == expected);
  return 0;
}
