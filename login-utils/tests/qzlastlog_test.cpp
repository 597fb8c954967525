/*
 * Runs the qzlastlog program on hand-built login records and compares its output, error text and
 * exit status with expected rows. The data file is a row of 292-byte records in which the position
 * of a record is the user ID, while the passwd text supplies the names. Most tests go through
 * Lastlog::run, which fixes /etc and the time zone for one call; those that need a timeout,
 * dropped privileges or the default path fill the options themselves. Expected rows are partly
 * literals and partly built by row() and utc(), so a change of layout has to be made in both.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "fenko/time.hpp"

namespace {

using fenko::testing::lastlog_record;

constexpr std::int32_t kT = 1700000000;  // Tue Nov 14 22:13:20 2023 UTC
// The columns are 16, 8 and 16 characters wide with a blank after each, so the date starts at
// offset 43. The header is expected only together with a row: input without a matching record has
// to print nothing.
const std::string kHeader = "Username         Port     From             Latest\n";
const std::string kNever = "**Never logged in**";

// root and alias share ID 0 to show that the first line wins. The name 1000 belongs to ID 4, so -u
// 1000 finds a row only if it is compared as a name. IDs 1 and 3 have no line and get the names
// uid1 and uid3.
const std::string kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "alias:x:0:0:same ID:/:/bin/sh\n"
    "e\x1bvil:x:2:2::/:/bin/sh\n"
    "1000:x:4:4::/:/bin/sh\n"
    "a-name-of-twenty-chars:x:5:5::/:/bin/sh\n";

// A run of lastlog with the fixture passwd in a private /etc and TZ set.
class Lastlog : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }

  fenko::testing::RunResult run(std::vector<std::string> args, const std::string& passwd = kPasswd,
                                const std::string& zone = "UTC") {
    // The private /etc is a local, so it lasts until the program has finished and is gone before
    // the next call.
    fenko::testing::EtcCopy etc({.passwd = passwd});
    fenko::testing::RunOptions o;
    o.args = std::move(args);
    // TZ decides both the clock time and the offset in a row, so it is set here and not taken from
    // the machine.
    o.env = std::vector<std::string>{"PATH=/nonexistent", "LC_ALL=C", "TZ=" + zone};
    etc.bind(o);
    return fenko::testing::run("qzlastlog", o);
  }
  fenko::testing::TempDir dir;
};

// %e pads a one-digit day with a blank ("Jan  1"), which keeps dates at one width. The result is
// dereferenced unchecked, so t must be a time that utc_time can convert.
std::string utc(std::int64_t t) {
  return fenko::format_time(*fenko::utc_time(t), "%a %b %e %H:%M:%S %z %Y");
}

// A row with no line and no host.
std::string row(const std::string& name, const std::string& date) {
  // The 27 blanks are the empty Port and From columns with the blanks around them: 1 + 8 + 1 + 16
  // + 1. The size test keeps the unsigned subtraction from wrapping: a name of 22 characters gets
  // no padding and pushes the date 6 columns to the right.
  return name + std::string(name.size() < 16 ? 16 - name.size() : 0, ' ') + std::string(27, ' ') + date +
         "\n";
}

TEST_F(Lastlog, Table) {
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> args;
    std::string out;
  };
  const std::string example = lastlog_record({.time = kT, .line = "tty1"}) + lastlog_record({});
  const std::string example_out =
      kHeader +
      "root             tty1                      Tue Nov 14 22:13:20 +0000 2023\n"
      "uid1                                       **Never logged in**\n";
  std::string five;  // user IDs 0 to 5, never logged in
  for (int i = 0; i < 6; ++i) five += lastlog_record({});
  // 291 bytes are one short of a record and give nothing; 600 bytes are two records (584) and a
  // tail of 16 that is ignored. Padding counts characters, not bytes: "t" and U+FFFD take 2 of the
  // 8 Port columns although they are 4 bytes. For the same reason the two bytes c2 80, one control
  // character, become a single "?". That record follows two empty ones, which makes it ID 2. The
  // time -31536000 is 365 days before 1970.
  const std::vector<Case> cases = {
      {"example: the first of two lines with an ID names it", example, {}, example_out},
      {"empty file", "", {}, ""},
      {"291 bytes", example.substr(0, 291), {}, ""},
      {"600 bytes: two records", example + std::string(16, 'x'), {}, example_out},
      {"-R leaves the From column out",
       example,
       {"-R"},
       "Username         Port     Latest\n"
       "root             tty1     Tue Nov 14 22:13:20 +0000 2023\n"
       "uid1                      **Never logged in**\n"},
      {"a time of 0 is never, whatever the fields hold",
       lastlog_record({.line = "tty9", .host = "h"}),
       {},
       kHeader + "root             tty9     h                **Never logged in**\n"},
      {"-u: names only", five, {"-u", "1000"}, kHeader + row("1000", kNever)},
      {"-u: a user ID without a line", five, {"--user=uid3"}, kHeader + row("uid3", kNever)},
      {"-u: no match prints nothing", five, {"-u", "nobody"}, ""},
      {"names longer than 16 push the row",
       five,
       {"-u", "a-name-of-twenty-chars"},
       kHeader + row("a-name-of-twenty-chars", kNever)},
      {"a full line field pushes the row",
       lastlog_record({.time = kT, .line = std::string(32, 'l'), .host = "h"}),
       {},
       kHeader + "root             " + std::string(32, 'l') + " h                " + utc(kT) + "\n"},
      {"invalid UTF-8",
       lastlog_record({.time = kT, .line = "t\xff", .host = "\xfeh"}),
       {},
       kHeader + "root             t\uFFFD       \uFFFDh               " + utc(kT) + "\n"},
      {"control characters are shown as ?; -u compares the name as it is",
       five.substr(0, 2 * 292) + lastlog_record({.time = kT, .line = "\x1b[0m", .host = "h\n\x7f\xc2\x80"}),
       {"-u", "e\x1bvil"},
       kHeader + "e?vil            ?[0m     h???             " + utc(kT) + "\n"},
      {"negative time",
       lastlog_record({.time = -31536000, .line = "tty1"}),
       {},
       kHeader + "root             tty1                      Wed Jan  1 00:00:00 +0000 1969\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = c.args;
    // The options of the case come first, so that one with a value stays next to it. The same file
    // name is written anew for each case.
    args.insert(args.end(), {"-f", dir.write("lastlog", c.file)});
    fenko::testing::expect_result(run(args), c.out, "", 0);
  }
}

TEST_F(Lastlog, DaysAndBefore) {
  const std::int64_t now = fenko::wall_clock_now().seconds;
  const auto t32 = [](std::int64_t t) { return static_cast<std::int32_t>(t); };
  // Each time is at least an hour away from the limits used below, so the seconds that pass
  // between reading the clock and running the program change no result.
  const std::int64_t old = now - 40 * 86400, week = now - 7 * 86400, day = now - 86400, later = now + 3600;
  const std::int64_t negative = -31536000;
  const std::string file = dir.write(
      "lastlog", lastlog_record({}) + lastlog_record({.time = t32(old)}) +
                     lastlog_record({.time = t32(week)}) + lastlog_record({.time = t32(day)}) +
                     lastlog_record({.time = t32(later)}) + lastlog_record({.time = t32(negative)}));
  // The index is the user ID, and Case::shown refers to it. The passwd text used below names only
  // root, hence uid1 to uid5.
  const std::vector<std::string> rows = {row("root", kNever),     row("uid1", utc(old)),
                                         row("uid2", utc(week)),  row("uid3", utc(day)),
                                         row("uid4", utc(later)), row("uid5", utc(negative))};
  struct Case {
    std::vector<std::string> args;
    std::vector<int> shown;
  };
  // -d keeps recent logins and also rows without a login; -b keeps older logins and drops those
  // rows. With both, a row must pass both: of 40, 7 and 1 days, "-d 30 -b 2" leaves only the 7.
  // The largest 32-bit count reaches back beyond the negative time, so -d then shows everything
  // and -b nothing.
  const std::vector<Case> cases = {
      {{"-d", "30"}, {0, 2, 3, 4}},   {{"-b", "30"}, {1, 5}},
      {{"-d", "0"}, {0, 4}},          {{"-b", "0"}, {1, 2, 3, 5}},
      {{"-d", "30", "-b", "2"}, {2}}, {{"-d", "4294967295"}, {0, 1, 2, 3, 4, 5}},
      {{"-b", "4294967295"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string out;
    for (int i : c.shown) out += rows[i];
    if (!out.empty()) out = kHeader + out;
    auto args = c.args;
    args.insert(args.end(), {"-f", file});
    fenko::testing::expect_result(run(args, "root:x:0:0::/:/bin/sh\n"), out, "", 0);
  }
}

TEST_F(Lastlog, NamesAndZones) {
  const std::string file = dir.write("lastlog", lastlog_record({.time = kT, .line = "tty1"}));
  // One byte that is not UTF-8 costs the whole passwd file its names: even root, on a valid line
  // before it, is shown as uid0.
  fenko::testing::expect_result(run({"-f", file}, "root:x:0:0::/:/bin/sh\nb\xe9:x:1:1::/:/bin/sh\n"),
                                kHeader + "uid0             tty1                      " + utc(kT) + "\n", "",
                                0);
  // The sign in Etc/GMT names is reversed, so GMT-5 is five hours ahead of UTC and 22:13:20
  // becomes 03:13:20 on the next day.
  fenko::testing::expect_result(
      run({"-f", file}, "root:x:0:0::/:/bin/sh\n", "Etc/GMT-5"),
      kHeader + "root             tty1                      Wed Nov 15 03:13:20 +0500 2023\n", "", 0);
}

// Only a "\r" before a "\n" ends a line: in a last line without "\n" it stays
// in the third field, which is then no number.
TEST_F(Lastlog, CarriageReturnOfALastLine) {
  const std::string file =
      dir.write("lastlog", lastlog_record({}) + lastlog_record({.time = kT, .line = "tty1"}));
  const std::string tail = "             tty1                      " + utc(kT) + "\n";
  // The row for uid0 is expected in both cases: an ID field that is no number must not count as 0
  // and give root to the first record.
  const std::pair<std::string, std::string> cases[] = {{"root:x:1\r", "uid1"}, {"root:x:1\r\n", "root"}};
  for (const auto& [passwd, name] : cases) {
    SCOPED_TRACE(passwd);
    fenko::testing::expect_result(run({"-f", file}, passwd), kHeader + row("uid0", kNever) + name + tail, "",
                                  0);
  }
}

TEST_F(Lastlog, SparseFileFinishesQuickly) {
  const std::string file = dir.file("lastlog");
  fenko::testing::make_sparse(file, 10'000'000);
  fenko::testing::EtcCopy etc({.passwd = kPasswd});
  fenko::testing::RunOptions o;
  o.args = {"-f", file};
  o.env = std::vector<std::string>{"TZ=UTC"};
  // Bounds a run that has to print a row for each of the 34246 records.
  o.timeout = std::chrono::milliseconds(15000);
  etc.bind(o);
  const auto r = fenko::testing::run("qzlastlog", o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  // One header line and 34246 whole records; the 168 bytes left over make no row, so the last ID
  // is 34245.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 10'000'000 / 292);
  EXPECT_TRUE(r.out.ends_with(row("uid34245", kNever)));
}

// A sparse file: records among the holes, one of them across a 4 KiB
// boundary, and a row for every record of a hole.
TEST_F(Lastlog, SparseFileHasARowForEveryRecord) {
  const std::string file = dir.file("lastlog");
  constexpr std::uint64_t kRecords = 100;
  fenko::testing::make_sparse(file, kRecords * 292);
  const std::vector<std::uint64_t> used = {14, 80};  // 14 spans bytes 4088 to 4379
  {
    // Opened without O_TRUNC, which would drop the holes and the size. The block closes the file
    // before the program reads it.
    const auto fd = fenko::open_file(file, O_WRONLY);
    ASSERT_TRUE(fd);
    for (std::uint64_t uid : used)
      ASSERT_TRUE(
          fenko::pwrite_all(fd->get(), lastlog_record({.time = kT, .line = "tty1"}).data(), 292, uid * 292));
  }
  std::string out = kHeader;
  for (std::uint64_t uid = 0; uid < kRecords; ++uid) {
    const std::string name = uid == 0 ? "root" : "uid" + std::to_string(uid);
    if (std::find(used.begin(), used.end(), uid) != used.end())
      out += name + std::string(17 - name.size(), ' ') + "tty1                      " + utc(kT) + "\n";
    else
      out += row(name, kNever);
  }
  fenko::testing::expect_result(run({"-f", file}, "root:x:0:0::/:/bin/sh\n"), out, "", 0);
  // Record 50 lies in a hole, so a lookup by name has to find rows there too.
  fenko::testing::expect_result(run({"-f", file, "-u", "uid50"}, "root:x:0:0::/:/bin/sh\n"),
                                kHeader + row("uid50", kNever), "", 0);
}

TEST_F(Lastlog, MissingAndUnreadableFiles) {
  const std::string missing = dir.file("missing");
  fenko::testing::expect_result(run({"-f", missing}), "",
                                "lastlog: " + missing + ": No such file or directory\n", 1);
  fenko::testing::RunOptions o;
  const std::string secret = dir.write("secret", lastlog_record({}), 0600);
  o.args = {"-f", secret};
  // Root may read a file of mode 0600 whoever owns it, so the failure shows only without
  // privileges.
  o.drop_privileges = true;
  fenko::testing::expect_result(fenko::testing::run("qzlastlog", o), "",
                                "lastlog: " + secret + ": Permission denied (os error 13)\n", 1);
  // 4294967296 is one more than the largest accepted number of days, which DaysAndBefore uses.
  fenko::testing::expect_usage_errors("qzlastlog",
                                      {{"-d", "x"}, {"-b", "-1"}, {"-d", "4294967296"}, {"operand"}});
}

TEST_F(Lastlog, DefaultFile) {
  fenko::testing::EtcCopy etc({.passwd = kPasswd});
  fenko::testing::RunOptions o;
  o.env = std::vector<std::string>{"TZ=UTC"};
  // Without -f the program has to find its file in /var/log, so that directory is supplied for the
  // run.
  o.trees["/var/log"] = {{"lastlog", lastlog_record({.time = kT, .line = "tty1"})}};
  etc.bind(o);
  fenko::testing::expect_result(fenko::testing::run("qzlastlog", o),
                                kHeader + "root             tty1                      " + utc(kT) + "\n", "",
                                0);
}

}  // namespace
