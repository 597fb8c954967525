#include "login-utils/login_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::utmp_record;
using fenko::testing::UtmpFields;

fenko::login::UtmpRecord parse(const std::string& bytes) {
  return fenko::login::parse_utmp_record(
      std::span<const std::uint8_t, 384>(reinterpret_cast<const std::uint8_t*>(bytes.data()), 384));
}

TEST(LoginRecords, Fields) {
  const auto r = parse(utmp_record({.type = -1,
                                    .gap = 0xffff,
                                    .pid = 70000,
                                    .line = "pts/0",
                                    .user = "root",
                                    .host = "ws7",
                                    .seconds = -5}));
  EXPECT_EQ(r.type, -1);
  EXPECT_EQ(r.pid, 70000);
  EXPECT_EQ(r.line, "pts/0" + std::string(27, '\0'));
  EXPECT_EQ(r.user, "root" + std::string(28, '\0'));
  EXPECT_EQ(r.host.size(), 256u);
  EXPECT_EQ(r.seconds, -5);
}

TEST(LoginRecords, FieldTexts) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
    std::string dump;
  };
  const std::vector<Case> cases = {
      {"all NUL", std::string(32, '\0'), "", ""},
      {"NUL-filled", std::string("root\0\0\0", 7), "root", "root"},
      {"no NUL", std::string(32, 'a'), std::string(32, 'a'), std::string(32, 'a')},
      {"letters after a NUL", std::string("root\0xyz\0\0", 10), "root", std::string("root\0xyz", 8)},
      {"invalid UTF-8", "a\xff\xc3", "a\uFFFD\uFFFD", "a\uFFFD\uFFFD"},
      {"bytes after the NUL are never looked at", std::string("ok\0\xff", 4), "ok",
       std::string("ok\0\uFFFD", 6)},
      {"controls: the dump masks all but NUL", std::string("\x1b[1m\n\x7f\xc2\x85\0\t\0", 11),
       "\x1b[1m\n\x7f\xc2\x85", std::string("?[1m???\0?", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login::bytes_to_string(c.bytes), c.text);
    EXPECT_EQ(fenko::login::dump_field_text(c.bytes), c.dump);
  }
}

TEST(LoginRecords, CountingAndReading) {
  fenko::testing::TempDir dir;
  const std::string one = utmp_record({.type = 7, .user = "a"});
  const std::string two = utmp_record({.type = 8, .user = "b"});
  struct Case {
    std::string name;
    std::string content;
    std::uint64_t count;  // as counted
    std::optional<std::uint64_t> read_at_most;
    std::vector<std::string> users;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0, std::nullopt, {}},
      {"383 bytes", one.substr(0, 383), 0, std::nullopt, {}},
      {"one record", one, 1, std::nullopt, {"a"}},
      {"767 bytes", one + two.substr(0, 383), 1, std::nullopt, {"a"}},
      {"two records", one + two, 2, std::nullopt, {"a", "b"}},
      {"more asked than there are", one, 1, 5, {"a"}},
      {"fewer asked", one + two, 2, 1, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fd = fenko::open_file(dir.write("records", c.content), O_RDONLY);
    ASSERT_TRUE(fd);
    const std::uint64_t count = fenko::login::utmp_record_count(fd->get());
    EXPECT_EQ(count, c.count);
    ASSERT_EQ(::lseek(fd->get(), 0, SEEK_SET), 0);
    std::vector<std::string> users;
    fenko::login::read_utmp_records(fd->get(), c.read_at_most.value_or(count), [&](const auto& r) {
      users.push_back(fenko::login::bytes_to_string(r.user));
    });
    EXPECT_EQ(users, c.users);
  }
}

TEST(LoginRecords, NewestRecordsHoldsOnlyWhatCanBeShown) {
  struct Case {
    std::optional<std::uint64_t> limit;
    std::vector<std::int32_t> newest_first;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {5, 4, 3, 2, 1}}, {0, {}}, {2, {5, 4}}, {9, {5, 4, 3, 2, 1}},
      {UINT64_MAX, {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.value_or(-1));
    fenko::login::NewestRecords held(c.limit);
    for (std::int32_t s = 1; s <= 5; ++s) held.push({.seconds = s});
    std::vector<std::int32_t> seconds;
    for (const auto& r : held) seconds.push_back(r.seconds);
    EXPECT_EQ(seconds, c.newest_first);
  }
}

TEST(LoginRecords, RowStart) {
  struct Case {
    std::string name;
    UtmpFields fields;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"padded", {.line = "pts/0", .user = "root", .host = "ws7"}, "root     pts/0        ws7              "},
      {"nine characters push the row",
       {.line = "tty1", .user = "abcdefghi"},
       "abcdefghi tty1                          "},
      {"U+FFFD counts one", {.user = "\xff"}, "\uFFFD" + std::string(7, ' ') + std::string(31, ' ')},
      {"controls are ?",
       {.line = "\n", .user = "\x1b", .host = "\xc2\x9b"},
       "?        ?            ?                "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login::login_row_start(parse(utmp_record(c.fields))), c.row);
  }
}

}  // namespace
