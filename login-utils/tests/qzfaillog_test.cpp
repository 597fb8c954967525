/*
 * Builds files of 32-byte failure records, runs qzfaillog on them and compares the printed table
 * byte for byte. A record's place is its user ID: the one at byte 32 * n belongs to user n. The
 * name comes from the passwd text that options() binds into the run, or is "uid" and the number
 * when no usable line gives one. The tests share the fixture's temporary directory for record
 * files and its one copy of the etc files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::faillog_record;

const std::string kHeader = "Username         Failures Maximum Line         Last\n";
// Stands alone, without the header, when the file was read and no record in it is kept.
const std::string kNone = "No failures recorded.\n";
// The user IDs are not in file order, so a table sorted by passwd lines would differ from one in
// record order.
const std::string kPasswd =
    "root:x:0:0::/:/bin/sh\n"
    "alice:x:1000:1000::/home/alice:/bin/sh\n"
    "bob:x:1:1::/:/bin/sh\n";

class Faillog : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
  // The etc copy has to outlive this call, so the fixture owns it. A second call destroys the copy
  // of the first: run one set of options before asking for the next.
  fenko::testing::RunOptions options(std::vector<std::string> args, const std::string& passwd = kPasswd) {
    fenko::testing::RunOptions o;
    o.args = std::move(args);
    etc = std::make_unique<fenko::testing::EtcCopy>(fenko::testing::EtcFiles{.passwd = passwd});
    etc->bind(o);
    return o;
  }
  fenko::testing::TempDir dir;
  std::unique_ptr<fenko::testing::EtcCopy> etc;
};

TEST_F(Faillog, Table) {
  // A thousand zero records stand for users 0 to 999, so the next two records belong to 1000,
  // which is alice, and to 1001, which has no account.
  std::string example(1000 * 32, '\0');
  example += faillog_record({.failures = 3, .maximum = 0, .line = "pts/1", .time = 86400});
  example += faillog_record({.failures = -1, .maximum = 5});
  const std::string example_out = kHeader +
                                  "alice                 3      0 pts/1        86400\n"
                                  "uid1001              -1      5              never\n";
  // A negative time is printed as the number it is, and a record without a time as "never". The
  // twelve characters of the second line fill their column, leaving just the separating blank.
  const std::string two = faillog_record({.failures = 1, .line = "tty1", .time = -7}) +
                          faillog_record({.maximum = 5, .line = "123456789012"});
  const std::string two_out = kHeader +
                              "root                  1      0 tty1         -7\n"
                              "bob                   0      5 123456789012 never\n";
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> args;
    std::string out;
  };
  // A part of a record at the end is ignored: 31 bytes hold none, and 70 bytes hold two and six
  // left over. A record is kept when either count is not 0. The header depends on the kept
  // records, not on -u: a name without a row still gets it, unless nothing is kept at all. The
  // invalid byte becomes one character and is padded as one.
  const std::vector<Case> cases = {
      {"example", example, {}, example_out},
      {"empty file", "", {}, kNone},
      {"31 bytes", two.substr(0, 31), {}, kNone},
      {"70 bytes: two records", two + "123456", {}, two_out},
      {"both counts 0: not listed, whatever the time",
       faillog_record({.line = "tty1", .time = 5, .rest = 9}) + faillog_record({}),
       {},
       kNone},
      {"counts are signed",
       faillog_record(
           {.failures = static_cast<std::int16_t>(65535), .maximum = static_cast<std::int16_t>(32768)}),
       {},
       kHeader + "root                 -1 -32768              never\n"},
      {"-u: the rows of that name",
       two,
       {"-u", "bob"},
       kHeader + "bob                   0      5 123456789012 never\n"},
      {"-u: a name without a kept record", two, {"-u", "alice"}, kHeader},
      {"-u: nothing kept", faillog_record({}), {"-u", "alice"}, kNone},
      {"-u: a user ID without an account",
       example,
       {"--user=uid1001"},
       kHeader + "uid1001              -1      5              never\n"},
      {"options without effect", two, {"-a", "-d", "1", "-l", "2", "-m", "3", "-r"}, two_out},
      {"line text as it is: invalid UTF-8 and controls",
       faillog_record({.failures = 1, .line = "t\xff\x1b"}),
       {},
       kHeader + "root                  1      0 t\uFFFD\x1b          never\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = c.args;
    args.insert(args.end(), {"-f", dir.write("faillog", c.file)});
    fenko::testing::expect_result(fenko::testing::run("qzfaillog", options(args)), c.out, "", 0);
  }
}

// One byte that is not UTF-8 spoils the whole passwd text, so even the correct root line gives no
// name.
TEST_F(Faillog, NamesFromATextPasswdOnly) {
  const std::string file = dir.write("faillog", faillog_record({.failures = 2}));
  fenko::testing::expect_result(
      fenko::testing::run("qzfaillog", options({"-f", file}, "root:x:0:0::/:/bin/sh\n\xff\n")),
      kHeader + "uid0                  2      0              never\n", "", 0);
}

// Only a "\r" before a "\n" ends a line: in a last line without "\n" it stays
// in the third field, which is then no number.
TEST_F(Faillog, CarriageReturnOfALastLine) {
  // The zero record takes the place of user 0, so the row belongs to user 1.
  const std::string file = dir.write("faillog", faillog_record({}) + faillog_record({.failures = 2}));
  // Both names have four characters, which lets one run of blanks serve both rows.
  const std::pair<std::string, std::string> cases[] = {{"root:x:1\r", "uid1"}, {"root:x:1\r\n", "root"}};
  for (const auto& [passwd, name] : cases) {
    SCOPED_TRACE(passwd);
    fenko::testing::expect_result(fenko::testing::run("qzfaillog", options({"-f", file}, passwd)),
                                  kHeader + name + "                  2      0              never\n", "", 0);
  }
}

TEST_F(Faillog, MissingAndUnreadableFiles) {
  // A missing file is no error and gives no text at all, not even the line for no failures.
  fenko::testing::expect_result(fenko::testing::run("qzfaillog", options({"-f", dir.file("missing")})), "",
                                "", 0);
  auto o = options({"-f", dir.write("secret", faillog_record({.failures = 1}), 0600)});
  // Root could read the file in spite of mode 0600, so the program has to run without its
  // privileges.
  o.drop_privileges = true;
  fenko::testing::expect_result(fenko::testing::run("qzfaillog", o), "",
                                "faillog: " + dir.file("secret") + ": Permission denied (os error 13)\n", 1);
  // 4294967296 is 2^32, one more than 32 unsigned bits can hold.
  fenko::testing::expect_usage_errors("qzfaillog",
                                      {{"-d", "x"}, {"-l", "-1"}, {"-m", "4294967296"}, {"operand"}});
}

// A sparse file: the records among the holes are listed, the holes hold
// none.
TEST_F(Faillog, SparseFile) {
  const std::string file = dir.file("faillog");
  // 64 MiB make 2097152 records, so the last one belongs to user 2097151.
  fenko::testing::make_sparse(file, 64ull << 20);
  {
    const auto fd = fenko::open_file(file, O_WRONLY);
    ASSERT_TRUE(fd);
    // Each record goes to byte 32 * uid, for example 16000000 for user 500000. The first and last
    // places are included to catch a scan that misses an edge.
    for (const auto& [uid, failures] : std::vector<std::pair<std::uint64_t, std::int16_t>>{
             {0, 2}, {1000, 3}, {500000, 4}, {(64ull << 20) / 32 - 1, 5}})
      ASSERT_TRUE(fenko::pwrite_all(fd->get(), faillog_record({.failures = failures}).data(), 32, uid * 32));
  }
  fenko::testing::expect_result(fenko::testing::run("qzfaillog", options({"-f", file})),
                                kHeader +
                                    "root                  2      0              never\n"
                                    "alice                 3      0              never\n"
                                    "uid500000             4      0              never\n"
                                    "uid2097151            5      0              never\n",
                                "", 0);
}

TEST_F(Faillog, DefaultFile) {
  auto o = options({});
  o.trees["/var/log"] = {{"faillog", faillog_record({.failures = 1})}};
  fenko::testing::expect_result(fenko::testing::run("qzfaillog", o),
                                kHeader + "root                  1      0              never\n", "", 0);
  // Called only after the first run, because it replaces the etc copy which that run used.
  auto empty = options({});
  // The directory exists but holds no faillog: the default file may be missing just like a named
  // one.
  empty.trees["/var/log"] = {{"other", ""}};
  fenko::testing::expect_result(fenko::testing::run("qzfaillog", empty), "", "", 0);
}

}  // namespace
