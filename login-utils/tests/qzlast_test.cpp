// last and lastb read the same record files: one table for both.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/time.hpp"
#include "login-utils/login_records.hpp"
#include "records_model.hpp"

namespace {

using fenko::testing::utmp_record;
using fenko::testing::UtmpFields;

constexpr std::int32_t kT = 1700000000;  // Tue Nov 14 22:13:20 2023 UTC

// The strings are passed with their length, so a user may contain a NUL and bytes after it, as one
// case of the table needs.
std::string rec(std::int16_t type, std::string user, std::int32_t seconds = kT, std::string line = "pts/0",
                std::string host = "ws7") {
  return utmp_record({.type = type, .line = line, .user = user, .host = host, .seconds = seconds});
}

fenko::testing::RunOptions options(std::vector<std::string> args, std::string zone = "UTC") {
  fenko::testing::RunOptions o;
  o.args = std::move(args);
  // The locale fixes the English day and month names, and TZ decides what local time means for the
  // run.
  o.env = std::vector<std::string>{"PATH=/nonexistent", "LC_ALL=C", "TZ=" + zone};
  return o;
}

// The trailer of last for a list without records: the current time in UTC,
// at some moment of the run.
::testing::AssertionResult trailer_now(const std::string& out, std::int64_t before, std::int64_t after) {
  // The program reads the clock at an unknown moment between the two readings, so every second
  // from before to after is accepted, both ends included. If the clock ticks once during the run,
  // two texts are right.
  for (std::int64_t t = before; t <= after; ++t)
    if (out == "\nwtmp begins " + fenko::format_time(*fenko::utc_time(t), "%a %b %e %H:%M:%S %Y") + "\n")
      return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not a trailer of the current time: " << out;
}

struct Case {
  std::string name;
  std::string file;
  std::vector<std::string> args;  // before "-f FILE"
  std::string last;               // "NOW" for the trailer of the current time alone
  std::string lastb;
};

// The part both programs share: last adds " - still logged in" or " - gone" to it, lastb ends the
// line here.
const std::string kRow = "root     pts/0        ws7              Tue Nov 14 22:13";
// last gives the trailer with seconds and year, lastb only to the minute. Both put an empty line
// before it.
const std::string kLastTrailer = "\nwtmp begins Tue Nov 14 22:13:20 2023\n";
const std::string kLastbTrailer = "\nbtmp begins Tue Nov 14 22:13\n";

// One record for each type, a minute apart, named after its type: type 7 is "t7" at 22:20. A row
// thus shows which type it came from.
std::string types_file() {
  std::string f;
  for (std::int16_t t = 0; t <= 9; ++t) f += rec(t, "t" + std::to_string(t), kT + 60 * t);
  return f;
}

// A row of user on pts/0 from ws7 at 22:{minute} on the day of kT.
std::string row(const std::string& user, const std::string& minute) {
  // The user column is eight wide plus a blank, so "t8" gets seven blanks. A name longer than nine
  // characters would make the unsigned difference wrap round, so such a row cannot be built here.
  return user + std::string(9 - user.size(), ' ') + "pts/0        ws7              Tue Nov 14 22:" + minute;
}

// Rows come in reverse file order, whatever their times: "older" is listed first because it is
// last in the file. The trailer takes the first record that counts. For last that is the first
// whole record of any type; lastb passes over records with type 0 or no user. In the file of types
// 0 to 9 last therefore begins at 22:13 and lastb at 22:14.
TEST(LastAndLastb, Table) {
  // A record has 384 bytes, so 383 bytes hold none and 767 hold one.
  const std::string one = rec(7, "root");
  // The limit counts rows that pass the filter, not records read. In the file a, b, x, c, z, d, y
  // with a limit of 2, last skips the types other than 7 and 8 and shows d and c, while lastb
  // shows y and d. Names are compared with the stored bytes and control characters are replaced
  // only for display, which is why an operand with ESC still finds its row.
  const std::vector<Case> cases = {
      {"empty file", "", {}, "NOW", ""},
      {"383 bytes", one.substr(0, 383), {}, "NOW", ""},
      {"one record", one, {}, kRow + " - still logged in\n" + kLastTrailer, kRow + "\n" + kLastbTrailer},
      {"767 bytes: the first record only",
       one + rec(8, "bob").substr(0, 383),
       {},
       kRow + " - still logged in\n" + kLastTrailer,
       kRow + "\n" + kLastbTrailer},
      {"types 0 to 9",
       types_file(),
       {},
       row("t8", "21") + " - gone\n" + row("t7", "20") + " - still logged in\n" + kLastTrailer,
       row("t9", "22") + "\n" + row("t8", "21") + "\n" + row("t7", "20") + "\n" + row("t6", "19") + "\n" +
           row("t5", "18") + "\n" + row("t4", "17") + "\n" + row("t3", "16") + "\n" + row("t2", "15") + "\n" +
           row("t1", "14") + "\n\nbtmp begins Tue Nov 14 22:14\n"},
      {"bytes after the type take no part",
       utmp_record({.type = 0, .gap = 0xffff, .user = "zero", .seconds = kT}) +
           utmp_record(
               {.type = 7, .gap = 0x0101, .line = "pts/0", .user = "root", .host = "ws7", .seconds = kT}),
       {},
       kRow + " - still logged in\n" + kLastTrailer,
       kRow + "\n" + kLastbTrailer},
      {"user bytes after a NUL are not shown",
       rec(7, std::string("root\0xyz", 8)),
       {},
       kRow + " - still logged in\n" + kLastTrailer,
       kRow + "\n" + kLastbTrailer},
      {"a nine-character user pushes the row",
       rec(8, "abcdefghi"),
       {},
       "abcdefghi pts/0        ws7              Tue Nov 14 22:13 - gone\n" + kLastTrailer,
       "abcdefghi pts/0        ws7              Tue Nov 14 22:13\n" + kLastbTrailer},
      {"-n 0", one + one, {"-n", "0"}, kLastTrailer, kLastbTrailer},
      {"-n 2 among other types",
       rec(7, "a", kT) + rec(7, "b", kT) + rec(6, "x", kT) + rec(7, "c", kT) + rec(0, "z", kT) +
           rec(8, "d", kT) + rec(5, "y", kT),
       {"--num=2"},
       row("d", "13") + " - gone\n" + row("c", "13") + " - still logged in\n" + kLastTrailer,
       row("y", "13") + "\n" + row("d", "13") + "\n" + kLastbTrailer},
      {"-n larger than the file",
       one,
       {"-n", "18446744073709551615"},
       kRow + " - still logged in\n" + kLastTrailer,
       kRow + "\n" + kLastbTrailer},
      {"negative times",
       rec(7, "old", -31536000) + rec(8, "older", -2147483647 - 1),
       {},
       "older    pts/0        ws7              Fri Dec 13 20:45 - gone\n"
       "old      pts/0        ws7              Wed Jan  1 00:00 - still logged in\n"
       "\nwtmp begins Wed Jan  1 00:00:00 1969\n",
       "older    pts/0        ws7              Fri Dec 13 20:45\n"
       "old      pts/0        ws7              Wed Jan  1 00:00\n"
       "\nbtmp begins Wed Jan  1 00:00\n"},
      {"USERS: exact names only",
       rec(7, "ali") + rec(7, "alice") + rec(7, "bob") + rec(7, "alice2") + rec(7, "carol"),
       {"alice", "bob"},
       row("bob", "13") + " - still logged in\n" + row("alice", "13") + " - still logged in\n" + kLastTrailer,
       row("bob", "13") + "\n" + row("alice", "13") + "\n" + kLastbTrailer},
      {"USERS: a prefix is not a name",
       rec(7, "alice", kT + 60),
       {"ali"},
       "\nwtmp begins Tue Nov 14 22:14:20 2023\n",
       "\nbtmp begins Tue Nov 14 22:14\n"},
      {"USERS do not move the trailer",
       rec(6, "amy", kT) + rec(7, "bob", kT + 60),
       {"bob"},
       row("bob", "14") + " - still logged in\n" + kLastTrailer,
       row("bob", "14") + "\n" + kLastbTrailer},
      {"an empty operand: last matches an empty user, lastb never",
       rec(7, ""),
       {""},
       "         pts/0        ws7              Tue Nov 14 22:13 - still logged in\n" + kLastTrailer,
       ""},
      {"records without a type or a user: lastb prints nothing",
       rec(0, "root", kT + 60) + rec(6, "", kT),
       {},
       "\nwtmp begins Tue Nov 14 22:14:20 2023\n",
       ""},
      {"-i changes nothing",
       one,
       {"-i"},
       kRow + " - still logged in\n" + kLastTrailer,
       kRow + "\n" + kLastbTrailer},
      {"invalid UTF-8",
       rec(7, "r\xffot"),
       {},
       "r\uFFFDot     pts/0        ws7              Tue Nov 14 22:13 - still logged in\n" + kLastTrailer,
       "r\uFFFDot     pts/0        ws7              Tue Nov 14 22:13\n" + kLastbTrailer},
      {"control characters are shown as ?",
       rec(7, "\x1b[2J", kT, "tty\n1", std::string("h\x7fo\xc2\x9bst", 7)),
       {},
       "?[2J     tty?1        h?o?st           Tue Nov 14 22:13 - still logged in\n" + kLastTrailer,
       "?[2J     tty?1        h?o?st           Tue Nov 14 22:13\n" + kLastbTrailer},
      {"a USERS operand holding ESC still matches",
       rec(7,
           "\x1b"
           "x") +
           rec(7, "x"),
       {"\x1b"
        "x"},
       "?x       pts/0        ws7              Tue Nov 14 22:13 - still logged in\n" + kLastTrailer,
       "?x       pts/0        ws7              Tue Nov 14 22:13\n" + kLastbTrailer},
  };
  fenko::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.write("records", c.file);
    std::vector<std::string> args = c.args;
    // The file option goes in front, so the USERS operands of a case stay at the end.
    args.insert(args.begin(), {"-f", file});
    // Only last shows the current time, so the two clock readings enclose its run alone.
    const std::int64_t before = fenko::wall_clock_now().seconds;
    const auto last = fenko::testing::run("qzlast", options(args));
    const std::int64_t after = fenko::wall_clock_now().seconds;
    if (c.last == "NOW") {
      EXPECT_TRUE(trailer_now(last.out, before, after));
      // The text has been checked against the clock above; giving the output as its own
      // expectation leaves the error text and the status to check.
      fenko::testing::expect_result(last, last.out, "", 0);
    } else {
      fenko::testing::expect_result(last, c.last, "", 0);
    }
    fenko::testing::expect_result(fenko::testing::run("qzlastb", options(args)), c.lastb, "", 0);
  }
}

// The sign in the zone name is reversed: Etc/GMT-5 is five hours ahead of UTC, so 22:13 becomes
// 03:13 on the next day. last keeps UTC in its rows and uses local time only in the trailer; lastb
// uses local time in both.
TEST(LastAndLastb, RowsInUtcForLastAndLocalTimeElsewhere) {
  fenko::testing::TempDir dir;
  const std::string file = dir.write("records", rec(7, "root"));
  fenko::testing::expect_result(fenko::testing::run("qzlast", options({"-f", file}, "Etc/GMT-5")),
                                kRow + " - still logged in\n\nwtmp begins Wed Nov 15 03:13:20 2023\n", "", 0);
  fenko::testing::expect_result(
      fenko::testing::run("qzlastb", options({"-f", file}, "Etc/GMT-5")),
      "root     pts/0        ws7              Wed Nov 15 03:13\n\nbtmp begins Wed Nov 15 03:13\n", "", 0);
}

TEST(LastAndLastb, Failures) {
  fenko::testing::TempDir dir;
  const std::string missing = dir.file("missing");
  // The messages carry the bare name, while the program to run has the prefix.
  for (const std::string program : {"last", "lastb"}) {
    SCOPED_TRACE(program);
    fenko::testing::expect_result(fenko::testing::run("qz" + program, options({"-f", missing})), "",
                                  program + ": " + missing + ": No such file or directory (os error 2)\n", 1);
    // The last number is 2^64, one more than the largest limit, which the table above shows to be
    // accepted.
    fenko::testing::expect_usage_errors(
        "qz" + program, {{"-n", "x"}, {"-n", "-1"}, {"-n", "18446744073709551616"}}, options({}));
  }
  // A pipe has no size and no start to go back to: last lists nothing,
  // lastb reports the failed seek.
  auto pipe = options({"-f", "/dev/stdin"});
  pipe.stdin_data = rec(7, "root");
  const std::int64_t before = fenko::wall_clock_now().seconds;
  const auto last = fenko::testing::run("qzlast", pipe);
  EXPECT_TRUE(trailer_now(last.out, before, fenko::wall_clock_now().seconds));
  fenko::testing::expect_result(last, last.out, "", 0);
  fenko::testing::expect_result(fenko::testing::run("qzlastb", pipe), "",
                                "lastb: /dev/stdin: Illegal seek (os error 29)\n", 1);
}

TEST(LastAndLastb, DefaultFiles) {
  // Asked for here and not in a fixture, because this is the one test that puts files in place of
  // /var/log.
  skip_unless_root();
  auto o = options({});
  // The two files hold different users and types, so a program that opened the other's file would
  // show it.
  o.trees["/var/log"] = {{"wtmp", rec(8, "root")}, {"btmp", rec(6, "bob")}};
  fenko::testing::expect_result(
      fenko::testing::run("qzlast", o),
      "root     pts/0        ws7              Tue Nov 14 22:13 - gone\n" + kLastTrailer, "", 0);
  fenko::testing::expect_result(fenko::testing::run("qzlastb", o),
                                "bob      pts/0        ws7              Tue Nov 14 22:13\n" + kLastbTrailer,
                                "", 0);
}

TEST(LastAndLastb, MemoryStaysSmallOnHugeFiles) {
  // The address sanitizer keeps freed memory in quarantine: its peak says
  // nothing about what the program holds.
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "peak size under the sanitizers";
  fenko::testing::TempDir dir;
  const std::string small = dir.write("small", rec(7, "root"));
  const std::string huge = dir.file("huge");
  // 256 MiB of zeros make 699050 whole records. Reading the file at once would exceed the
  // allowance of 4096 KiB below many times over.
  fenko::testing::make_sparse(huge, 256ull << 20);
  for (const std::string program : {"qzlast", "qzlastb"}) {
    // A million is more than the file has records, so a buffer sized by the limit would show up as
    // well.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"-n", "1000000"}}) {
      SCOPED_TRACE(program + (extra.empty() ? "" : " -n"));
      auto args = extra;
      // The path is placed last so that args.back() can be exchanged for the huge file, leaving
      // the rest of the two runs equal.
      args.insert(args.end(), {"-f", small});
      // The run on a single record measures what the program needs anyway; only the growth beyond
      // it is judged.
      const auto base = fenko::testing::run(program, options(args));
      args.back() = huge;
      const auto big = fenko::testing::run(program, options(args));
      EXPECT_EQ(base.status, 0);
      EXPECT_EQ(big.status, 0);
      EXPECT_LE(big.peak_rss_kib, base.peak_rss_kib + 4096) << "one record: " << base.peak_rss_kib << " KiB";
    }
  }
}

// The listings of the former reading, which held every record: the model the
// programs' output is compared with.
std::string model_output(const std::string& file, bool lastb, std::optional<std::uint64_t> num,
                         const std::vector<std::string>& users) {
  std::optional<std::int32_t> begins;
  login_fixture::NewestRecords rows(num);
  // The condition leaves out a partial record at the end, as the programs must.
  for (std::size_t at = 0; at + 384 <= file.size(); at += 384) {
    const auto r = fenko::login_utils::parse_utmp_record(
        std::span<const std::uint8_t, 384>(reinterpret_cast<const std::uint8_t*>(file.data() + at), 384));
    const std::string user = fenko::login_utils::bytes_to_string(r.user);
    if (lastb) {
      // This skip comes before the start time is set, so a record without a type or a user cannot
      // become the start of the lastb list.
      if (r.type == 0 || user.empty()) continue;
      // Set before the USERS filter: choosing names must not move the trailer.
      if (!begins) begins = r.seconds;
      if (fenko::login_utils::user_wanted(users, user)) rows.push(r);
    } else {
      // Set before the type is looked at, because any whole record can be the start for last, even
      // one that gives no row.
      if (!begins) begins = r.seconds;
      if ((r.type == 7 || r.type == 8) && fenko::login_utils::user_wanted(users, user)) rows.push(r);
    }
  }
  const auto date = [](std::int64_t t, const char* pattern) {
    return fenko::format_time(*fenko::utc_time(t), pattern);  // the runs' TZ is UTC
  };
  std::string out;
  for (const auto& r : rows) {
    out += fenko::login_utils::login_row_start(r) + date(r.seconds, "%a %b %e %H:%M");
    if (!lastb) out += r.type == 7 ? " - still logged in" : " - gone";
    out += "\n";
  }
  // A file in which no record counts for lastb gives no rows and no trailer.
  if (lastb && begins) out += "\nbtmp begins " + date(*begins, "%a %b %e %H:%M") + "\n";
  // Needs at least one whole record, or begins is empty when it is read. An empty file, for which
  // last prints the current time, is outside this model.
  if (!lastb) out += "\nwtmp begins " + date(*begins, "%a %b %e %H:%M:%S %Y") + "\n";
  return out;
}

// Files of random records, read in two passes without holding them, give
// the output of the former reading byte for byte.
TEST(LastAndLastb, RandomFilesGiveTheFormerOutput) {
  // The fixed seed makes a failing round come back with the same build. Other compilers may draw
  // the arguments of one rec call in a different order.
  std::mt19937 random(11);
  const std::vector<std::string> names = {"", "root", "alice", "bob", "\x1b[1m", "r\xffot"};
  fenko::testing::TempDir dir;
  for (int round = 0; round < 25; ++round) {
    // At least one record, as the model requires for last.
    const std::size_t n = 1 + random() % 900;
    std::string file;
    // The line name carries the record's index, so two rows in the wrong order differ even when
    // user and time agree. The random times cover negative values too.
    for (std::size_t i = 0; i < n; ++i)
      file += rec(static_cast<std::int16_t>(random() % 10), names[random() % names.size()],
                  static_cast<std::int32_t>(random()), "tty" + std::to_string(i), random() % 2 ? "ws7" : "");
    // Between 0 and 383 bytes follow, never enough for another record.
    file += std::string(random() % 384, 'x');
    std::vector<std::string> args = {"-f", dir.write("records", file)};
    std::optional<std::uint64_t> num;
    if (random() % 2) {
      // From 0 to 39, so that the limit is often below the number of rows and sometimes lets none
      // through.
      num = random() % 40;
      args.insert(args.end(), {"-n", std::to_string(*num)});
    }
    std::vector<std::string> users;
    const std::vector<std::string> operands = {"", "root", "alice", "\x1b[1m"};  // operands are UTF-8
    // About a third of the rounds name users. The two draws may be equal, and the empty name is
    // among them, which matches records for last but none for lastb.
    if (random() % 3 == 0)
      users = {operands[random() % operands.size()], operands[random() % operands.size()]};
    args.insert(args.end(), users.begin(), users.end());
    SCOPED_TRACE(::testing::Message() << "round " << round << ", records " << n);
    fenko::testing::expect_result(fenko::testing::run("qzlast", options(args)),
                                  model_output(file, false, num, users), "", 0);
    fenko::testing::expect_result(fenko::testing::run("qzlastb", options(args)),
                                  model_output(file, true, num, users), "", 0);
  }
}

TEST(LastAndLastb, NewestThreeOfAThousand) {
  fenko::testing::TempDir dir;
  std::string file;
  // The last record lies 999 minutes after the first, that is 16 hours and 39 minutes: 22:13
  // becomes 14:52 on the next day.
  for (int i = 0; i < 1000; ++i) file += rec(7, "u" + std::to_string(i), kT + 60 * i);
  const std::string path = dir.write("records", file);
  // Three rows are shown, but the trailer still gives the first of the thousand records, so the
  // start of the file must be read as well.
  fenko::testing::expect_result(
      fenko::testing::run("qzlast", options({"-n", "3", "-f", path})),
      "u999     pts/0        ws7              Wed Nov 15 14:52 - still logged in\n"
      "u998     pts/0        ws7              Wed Nov 15 14:51 - still logged in\n"
      "u997     pts/0        ws7              Wed Nov 15 14:50 - still logged in\n" +
          kLastTrailer,
      "", 0);
  fenko::testing::expect_result(fenko::testing::run("qzlastb", options({"-n", "3", "-f", path})),
                                "u999     pts/0        ws7              Wed Nov 15 14:52\n"
                                "u998     pts/0        ws7              Wed Nov 15 14:51\n"
                                "u997     pts/0        ws7              Wed Nov 15 14:50\n" +
                                    kLastbTrailer,
                                "", 0);
}

}  // namespace
