/*
 * Checks the decoding, counting and reading of 384-byte login records, and the reading of files of
 * fixed-size records looked up by number. Most tests run tables of hand-made bytes, while the
 * two-pass test compares the library with a slower model on random files. Reads that must fail or
 * be measured go through failing_read, which is steered by g_fail_at and adds to g_bytes_asked.
 * These two are shared by the whole process, so a test that sets a failing byte puts UINT64_MAX
 * back at its end.
 */
#include "login-utils/login_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "records_model.hpp"

namespace {

using fenko::testing::utmp_record;
using fenko::testing::UtmpFields;

// The span has a fixed extent of 384 and bytes.size() is not compared with it, so the string must
// hold at least one whole record.
fenko::login_utils::UtmpRecord parse(const std::string& bytes) {
  return fenko::login_utils::parse_utmp_record(
      std::span<const std::uint8_t, 384>(reinterpret_cast<const std::uint8_t*>(bytes.data()), 384));
}

TEST(LoginRecords, Fields) {
  // The values are picked to expose a wrong width or sign. 70000 does not fit in 16 bits and would
  // come out as 4464 if only two bytes of the pid were read, and -1 and -5 would turn into large
  // positive numbers if taken as unsigned.
  const auto r = parse(utmp_record({.type = -1,
                                    .gap = 0xffff,
                                    .pid = 70000,
                                    .line = "pts/0",
                                    .user = "root",
                                    .host = "ws7",
                                    .seconds = -5}));
  EXPECT_EQ(r.type, -1);
  EXPECT_EQ(r.pid, 70000);
  // Parsing keeps the NUL fill: 5 + 27 and 4 + 28 both make the full 32 bytes. Cutting at the NUL
  // is left to bytes_to_string.
  EXPECT_EQ(r.line, "pts/0" + std::string(27, '\0'));
  EXPECT_EQ(r.user, "root" + std::string(28, '\0'));
  EXPECT_EQ(r.host.size(), 256u);
  EXPECT_EQ(r.seconds, -5);
}

TEST(LoginRecords, FieldTexts) {
  // The two conversions treat NUL differently. The text ends at the first NUL, while the dump
  // drops only the NULs at the end and keeps inner ones, so "root\0xyz\0\0" gives "root" and the
  // eight bytes "root\0xyz". The dump also turns each control character into one "?", and the two
  // bytes c2 85 are a single such character, U+0085.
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
    EXPECT_EQ(fenko::login_utils::bytes_to_string(c.bytes), c.text);
    EXPECT_EQ(fenko::login_utils::dump_field_text(c.bytes), c.dump);
  }
}

// A trailing partial record is neither counted nor read: 383 bytes give 0 and 767 give 1. Asking
// for five records of a one-record file ends quietly after the first.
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
    const std::uint64_t count = fenko::login_utils::utmp_record_count(fd->get());
    EXPECT_EQ(count, c.count);
    // read_utmp_records is given no offset, so the position is put back to the start whatever the
    // counting did to it.
    ASSERT_EQ(::lseek(fd->get(), 0, SEEK_SET), 0);
    std::vector<std::string> users;
    fenko::login_utils::read_utmp_records(fd->get(), c.read_at_most.value_or(count), [&](const auto& r) {
      users.push_back(fenko::login_utils::bytes_to_string(r.user));
    });
    EXPECT_EQ(users, c.users);
  }
}

// Records are pushed oldest first and iterated newest first, with the oldest dropped beyond the
// limit: pushing 1 to 5 with limit 2 leaves 5, 4. The UINT64_MAX case would fail if room for the
// whole limit were reserved up front.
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
    login_fixture::NewestRecords held(c.limit);
    for (std::int32_t s = 1; s <= 5; ++s) held.push({.seconds = s});
    std::vector<std::int32_t> seconds;
    for (const auto& r : held) seconds.push_back(r.seconds);
    EXPECT_EQ(seconds, c.newest_first);
  }
}

// A read that fails with EIO when it would touch the byte at g_fail_at, and
// the bytes asked for by all reads.
std::uint64_t g_fail_at = UINT64_MAX;
// Grows by the length requested, even for a read that then fails or comes back short. It is never
// reset here, so a test that looks at it must zero it first.
std::uint64_t g_bytes_asked = 0;

// The range test subtracts rather than adding offset and len, so it cannot overflow. With
// g_fail_at 70000, a read of 65536 bytes at 65536 fails because 4464 < 65536, while a read of 4464
// bytes there stops just short of the byte and succeeds.
fenko::Result<std::size_t> failing_read(int fd, void* buf, std::size_t len, std::uint64_t offset) {
  g_bytes_asked += len;
  if (g_fail_at >= offset && g_fail_at - offset < len) return fenko::os_error(EIO);
  return fenko::pread_full(fd, buf, len, offset);
}

// Each record's line is "tty" and its index, unique within the file, so comparing lines later
// shows exactly which records were delivered and in which order. The empty user among the four
// yields records that cannot be a trailer.
std::string random_records(std::mt19937& random, std::size_t n) {
  static const char* const kUsers[] = {"", "root", "alice", "bob"};
  std::string file;
  for (std::size_t i = 0; i < n; ++i) {
    file += utmp_record({.type = static_cast<std::int16_t>(random() % 10),
                         .line = "tty" + std::to_string(i),
                         .user = kUsers[random() % 4],
                         .seconds = static_cast<std::int32_t>(random())});
  }
  return file;
}

// The two passes give the records, the trailer and the stops of the former
// reading on files of random records, with and without a failing read.
TEST(LoginRecords, TwoPassesGiveWhatTheFormerReadingGave) {
  std::mt19937 random(7);
  fenko::testing::TempDir dir;
  // user still has its NUL fill, so user[0] exists even for an empty name.
  const auto is_trailer = [](const fenko::login_utils::UtmpRecord& r) {
    return r.type != 0 && r.user[0] != '\0';
  };
  const auto wanted = [](const fenko::login_utils::UtmpRecord& r) { return r.type == 7 || r.type == 8; };
  for (int round = 0; round < 60; ++round) {
    // About a third of the rounds use 0 to 4 records to hit the small edge cases; the others go up
    // to 699 records, or 268416 bytes.
    const std::size_t n = random() % 3 == 0 ? random() % 5 : random() % 700;
    // The 100 extra bytes are less than a record, so they must not change the count.
    const std::string content = random_records(random, n) + std::string(random() % 2 ? 100 : 0, 'x');
    const auto fd = fenko::open_file(dir.write("records", content), O_RDONLY);
    ASSERT_TRUE(fd);
    const std::uint64_t count = fenko::login_utils::utmp_record_count(fd->get());
    // Half of the rounds have no failure. In the others the byte may be anywhere from 0 to
    // content.size(), which includes the tail and the position just past the end, where the whole
    // records remain readable.
    g_fail_at = random() % 2 ? UINT64_MAX : random() % (content.size() + 1);
    const std::optional<std::uint64_t> limit =
        random() % 3 == 0 ? std::nullopt : std::optional<std::uint64_t>(random() % 20);
    SCOPED_TRACE(::testing::Message()
                 << "records " << n << ", fail at " << g_fail_at << ", limit " << limit.value_or(UINT64_MAX));

    std::uint64_t model_readable = 0;
    std::optional<std::int32_t> model_trailer;
    login_fixture::NewestRecords model(limit);
    // The model walks forward once, a record at a time, and gathers everything in that walk: the
    // number of records before the failure, the first trailer in file order, and the newest wanted
    // records.
    login_fixture::read_records_one_by_one(fd->get(), count, failing_read,
                                           [&](const fenko::login_utils::UtmpRecord& r) {
                                             ++model_readable;
                                             if (!model_trailer && is_trailer(r)) model_trailer = r.seconds;
                                             if (wanted(r)) model.push(r);
                                           });
    std::vector<std::string> expected;
    for (const auto& r : model) expected.push_back(r.line);

    // The first pass finds how many records can be read and the trailer. Its readable count is
    // where the backward pass starts, so that pass stays below the record that failed.
    const fenko::login_utils::RecordScan scan =
        fenko::login_utils::scan_utmp_records(fd->get(), count, is_trailer, failing_read);
    EXPECT_EQ(scan.readable, model_readable);
    EXPECT_EQ(scan.trailer ? std::optional(scan.trailer->seconds) : std::nullopt, model_trailer);
    std::vector<std::string> got;
    std::uint64_t left = limit.value_or(UINT64_MAX);
    // A limit of 0 has to skip the pass altogether: the callback decrements before it compares, so
    // 0 would wrap to UINT64_MAX and let every wanted record through.
    if (left != 0) {
      fenko::login_utils::read_utmp_records_backward(
          fd->get(), scan.readable,
          [&](const fenko::login_utils::UtmpRecord& r) {
            // Unwanted records do not use up the limit. Returning true asks for the next older
            // record and false stops, so with limit 2 the pass ends right at the second wanted
            // record.
            if (!wanted(r)) return true;
            got.push_back(r.line);
            return --left != 0;
          },
          failing_read);
    }
    EXPECT_EQ(got, expected);
  }
  // Later tests also read through failing_read and would otherwise inherit the failing byte of the
  // last round.
  g_fail_at = UINT64_MAX;
}

struct IdRecordsSeen {
  // Each pair is half open: the first record of the run and the one after its last.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> zero_runs;
  std::vector<std::uint64_t> read;  // records given with their bytes
  std::string bytes;                // every record's bytes, the zero runs' too, in order
};

// Runs read_id_records over the whole records of a file and rebuilds their bytes from both
// callbacks. Both share `next`, so a gap, an overlap or a wrong order between read records and
// zero runs fails at once.
IdRecordsSeen read_id_file(const std::string& path, std::size_t record_size) {
  const auto fd = fenko::open_file(path, O_RDONLY);
  EXPECT_TRUE(fd);
  // An ASSERT cannot be used in a function that returns a value, so the missing descriptor is
  // reported above and the function leaves by hand.
  if (!fd) return {};
  // The division drops a partial record at the end: 16 MiB + 7 bytes at 32 bytes a record gives
  // 524288.
  const std::uint64_t count = static_cast<std::uint64_t>(::lseek(fd->get(), 0, SEEK_END)) / record_size;
  IdRecordsSeen seen;
  std::uint64_t next = 0;
  fenko::login_utils::read_id_records(
      fd->get(), record_size, count,
      [&](std::uint64_t k, std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(k, next);
        EXPECT_EQ(bytes.size(), record_size);
        next = k + 1;
        seen.read.push_back(k);
        seen.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      },
      [&](std::uint64_t first, std::uint64_t end) {
        EXPECT_EQ(first, next);
        EXPECT_LT(first, end);
        next = end;
        seen.zero_runs.emplace_back(first, end);
        seen.bytes.append((end - first) * record_size, '\0');
      },
      failing_read);
  return seen;
}

// Records of a sparse file: the holes are not read, a record that is partly
// data is, and all records come in order with their bytes.
TEST(LoginRecords, IdRecordsSkipTheHolesOfTheFile) {
  fenko::testing::TempDir dir;
  struct Case {
    std::string name;
    std::size_t record_size;
    std::uint64_t size;
    std::vector<std::uint64_t> data_at;  // offsets of 100 bytes of data
  };
  // In the lastlog case the 100 bytes at 4046 touch records 13 (3796 to 4087) and 14 (4088 to
  // 4379). Record 14 crosses the 4096 boundary, so it can lie partly in a hole and must still be
  // read whole.
  const std::vector<Case> cases = {
      {"faillog records, data at both ends", 32, 64ull << 20, {0, (64ull << 20) - 100}},
      {"lastlog records straddling 4 KiB boundaries",
       292,
       32ull << 20,
       {4096 - 50, (1ull << 20) + 4046, 5ull << 20}},
      {"all hole", 292, 8ull << 20, {}},
      {"a partial record at the end", 32, (16ull << 20) + 7, {(16ull << 20) - 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use one name, so the old file is removed first; data blocks left from the case
    // before would spoil the holes.
    const std::string path = dir.file("ids");
    ::unlink(path.c_str());
    fenko::testing::make_sparse(path, c.size);
    const auto fd = fenko::open_file(path, O_WRONLY);
    ASSERT_TRUE(fd);
    for (std::uint64_t at : c.data_at)
      ASSERT_TRUE(fenko::pwrite_all(fd->get(), std::string(100, '\x5a').data(), 100, at));
    const std::string whole = *fenko::read_file(path);
    const std::uint64_t count = c.size / c.record_size;
    g_bytes_asked = 0;
    const IdRecordsSeen seen = read_id_file(path, c.record_size);
    EXPECT_EQ(seen.bytes, whole.substr(0, count * c.record_size));
    // Each record touched by the 100 written bytes must arrive through the reading callback, not
    // as part of a zero run.
    for (std::uint64_t at : c.data_at)
      for (std::uint64_t k = at / c.record_size; k <= (at + 99) / c.record_size && k < count; ++k)
        EXPECT_TRUE(std::find(seen.read.begin(), seen.read.end(), k) != seen.read.end()) << k;
    // The file system finds holes in blocks of some KiB; around each write
    // at most a few blocks of records are read, never the whole file.
    EXPECT_LE(g_bytes_asked, c.data_at.size() * (256u << 10));
  }
}

// A failing block read: its records are read one at a time up to the one
// that fails, and the reading ends there.
TEST(LoginRecords, IdRecordsEndAtTheFirstRecordThatCannotBeRead) {
  fenko::testing::TempDir dir;
  std::string content;
  // Numbering from 1 keeps every record non-zero and different, so a skipped or shifted record
  // shows in the bytes.
  for (int i = 0; i < 5000; ++i)
    content += fenko::testing::faillog_record({.failures = static_cast<std::int16_t>(i + 1)});
  const std::string path = dir.write("faillog", content);
  // Bytes 0 and 31 are both ends of record 0, and 32 starts record 1. Byte 70000 lies in record
  // 2187, so 2187 * 32 = 69984 bytes are expected; the last offset spoils only record 4999.
  for (const std::uint64_t fail_at : {std::uint64_t{0}, std::uint64_t{31}, std::uint64_t{32},
                                      std::uint64_t{70000}, std::uint64_t{5000 * 32 - 1}}) {
    SCOPED_TRACE(fail_at);
    g_fail_at = fail_at;
    const IdRecordsSeen seen = read_id_file(path, 32);
    EXPECT_EQ(seen.bytes, content.substr(0, fail_at / 32 * 32));
  }
  g_fail_at = UINT64_MAX;
}

// The row is three columns of at least 8, 12 and 16 characters, each followed by a blank, 39 in
// all. A longer value is not cut but pushes the rest to the right. Width is counted in characters,
// not bytes: U+FFFD takes three bytes yet gets seven blanks of padding.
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
    EXPECT_EQ(fenko::login_utils::login_row_start(parse(utmp_record(c.fields))), c.row);
  }
}

}  // namespace
