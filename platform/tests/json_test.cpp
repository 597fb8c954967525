#include "fenko/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Json, String) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"/dev/sda", R"("/dev/sda")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\0\x01\x1f"s, R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      // Everything else stays as it is: blank, DEL, "/", UTF-8 and bytes that are not UTF-8.
      {" \x7f/", "\" \x7f/\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"\xff\xc3", "\"\xff\xc3\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(fenko::json_string(c.text), c.json);
  }
}

}  // namespace
