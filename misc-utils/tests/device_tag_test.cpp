// A filesystem tag's link and the device the link leads to.
#include "misc-utils/device_tag.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing/fixtures.hpp"

namespace {

namespace tags = fenko::misc_utils::tags;

// The tag is split at its first "=", so a value may contain another one, and white space around
// both halves is dropped, including Unicode spaces. LABEL and UUID are accepted in capitals only.
TEST(DeviceTag, TagLink) {
  struct Row {
    std::string tag;
    std::optional<std::string> link;
  };
  // A value with a slash, or one that is exactly "..", gives no link because the path would leave
  // the by-label or by-uuid directory. "." and "..." pass, and so does an empty value.
  const std::vector<Row> rows = {
      {"LABEL=root", "/dev/disk/by-label/root"},
      {"UUID=1234-ABCD", "/dev/disk/by-uuid/1234-ABCD"},
      {" LABEL = root ", "/dev/disk/by-label/root"},
      {"\tUUID\u00a0=\u2003x\u3000", "/dev/disk/by-uuid/x"},
      {"LABEL=a=b", "/dev/disk/by-label/a=b"},
      {"LABEL=two words", "/dev/disk/by-label/two words"},
      {"LABEL=", "/dev/disk/by-label/"},
      {"LABEL=.", "/dev/disk/by-label/."},
      {"LABEL=...", "/dev/disk/by-label/..."},
      {"LABEL=..", std::nullopt},
      {"LABEL= .. ", std::nullopt},
      {"LABEL=../../sda", std::nullopt},
      {"UUID=a/b", std::nullopt},
      {"label=root", std::nullopt},
      {"Label=root", std::nullopt},
      {"PARTUUID=x", std::nullopt},
      {"=root", std::nullopt},
      {"LABEL", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(tags::tag_link(row.tag), row.link) << "[" << row.tag << "]";
}

TEST(DeviceTag, ResolveLink) {
  fenko::testing::TempDir dir;
  // Contents starting with "->" make a symbolic link with a relative target: from
  // dev/disk/by-label, ../../sda2 is dev/sda2.
  fenko::testing::write_tree(dir.path(), {{"dev/sda2", "image"},
                                          {"dev/disk/by-label/root", "->../../sda2"},
                                          {"dev/disk/by-label/chain", "->root"},
                                          {"dev/disk/by-label/gone", "->../../sdz"},
                                          {"dev/disk/by-label/loop", "->loop"},
                                          {"dev/disk/by-label/odd", "->../../sd\xff"},
                                          {"dev/sd\xff", ""}});
  const std::string labels = dir.file("dev/disk/by-label/");
  // The temporary directory may itself be reached through a link, so the expected paths are built
  // from its resolved form. realpath allocates the result when given a null buffer, hence the free
  // once it is copied.
  char* real = ::realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string root(real);
  std::free(real);
  struct Row {
    std::string link;
    std::optional<std::string> device;
  };
  // A chain of links is followed to its end, and a plain path resolves as well. The byte 0xFF in a
  // device name comes back as U+FFFD, the bytes EF BF BD. A dangling link, a link to itself, a
  // missing name and a path below a regular file all give no device.
  const std::vector<Row> rows = {
      {labels + "root", root + "/dev/sda2"},
      {labels + "chain", root + "/dev/sda2"},
      {labels + "odd", root + "/dev/sd\xef\xbf\xbd"},
      {labels + "../../sda2", root + "/dev/sda2"},
      {labels + "gone", std::nullopt},
      {labels + "loop", std::nullopt},
      {labels + "missing", std::nullopt},
      {labels + "root/x", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(tags::resolve_link(row.link), row.device) << row.link;
}

}  // namespace
