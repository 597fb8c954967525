/*
 * Runs the qzlslogins program on a private passwd file and compares the table it prints with
 * literal rows. The rows are constants in the order of the passwd lines, and a test joins those
 * that its options should select. The header is expected even when no row follows or the file
 * cannot be read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

const std::string kHeader = "UID    USER             GID    GECOS                SHELL\n";

// The blank line, "short" with its six fields and the line with a byte that is not UTF-8 give no
// row, while their neighbours do. The last line counts without a "\n".
const std::string kPasswd =
    "root:x:0:0:root:/root:/bin/bash\n"
    "\n"
    "short:x:1:1::/\n"
    "alice:x:1000:1000:Alice,,,:/home/alice:/bin/sh\r\n"
    "b\xe9:x:1001:1001::/:/bin/sh\n"
    "odd:x:12x:staff:a comment of 26 characters:/:/bin/odd\n"
    "::::::\n"
    "wide:x:+999:9:c:/h:/s:extra:more\n"
    "root:x:4294967295:0:second root:/:/bin/sh";

const std::string kRoot = "0      root             0      root                 /bin/bash\n";
const std::string kAlice = "1000   alice            1000   Alice,,,             /bin/sh\n";
// An ID that is no number is shown as 0, but the group field is copied as text.
const std::string kOdd = "0      odd              staff  a comment of 26 characters /bin/odd\n";
// Six colons make seven empty fields: ID 0, then blanks up to the SHELL column (6 + 17 + 7 + 21 =
// 51).
const std::string kEmpty = "0" + std::string(51, ' ') + "\n";
// The leading "+" is accepted, and fields after the seventh are ignored.
const std::string kWide = "999    wide             9      c                    /s\n";
const std::string kRoot2 = "4294967295 root             0      second root          /bin/sh\n";

class Lslogins : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

TEST_F(Lslogins, Table) {
  fenko::testing::EtcCopy etc({.passwd = kPasswd});
  fenko::testing::RunOptions o;
  etc.bind(o);
  // IDs up to 999 are system accounts, those from 1000 user accounts, so the two root lines fall
  // on different sides. Names are compared with case, and one without a line is no error.
  fenko::testing::expect_cases(
      "qzlslogins",
      {
          {"every line of seven fields",
           {},
           kHeader + kRoot + kAlice + kOdd + kEmpty + kWide + kRoot2,
           "",
           0},
          {"system accounts", {"-s"}, kHeader + kRoot + kOdd + kEmpty + kWide, "", 0},
          {"user accounts", {"--user-accts"}, kHeader + kAlice + kRoot2, "", 0},
          {"both: none", {"-s", "-u"}, kHeader, "", 0},
          {"named, once each, in file order",
           {"alice", "root", "root", "nobody"},
           kHeader + kRoot + kAlice + kRoot2,
           "",
           0},
          {"names and -s", {"-s", "root", "Alice"}, kHeader + kRoot, "", 0},
          {"an empty name", {""}, kHeader + kEmpty, "", 0},
      },
      o);
}

TEST_F(Lslogins, Example) {
  fenko::testing::EtcCopy etc({.passwd = "root:x:0:0:root:/root:/bin/bash\n"});
  fenko::testing::RunOptions o;
  etc.bind(o);
  fenko::testing::expect_result(fenko::testing::run("qzlslogins", o), kHeader + kRoot, "", 0);
  fenko::testing::expect_usage_errors("qzlslogins", {{"-x"}, {"-s", "-s"}});
}

TEST_F(Lslogins, PasswdMissingOrADirectory) {
  fenko::testing::EtcCopy etc({.passwd = ""});
  fenko::testing::RunOptions o;
  etc.bind(o);
  ASSERT_EQ(::unlink(etc.file("passwd").c_str()), 0);
  fenko::testing::expect_result(fenko::testing::run("qzlslogins", o), kHeader,
                                "lslogins: No such file or directory (os error 2)\n", 1);
  // A directory can be opened but not read, so this reaches the read error; the timeout catches a
  // program that keeps retrying.
  ASSERT_EQ(::mkdir(etc.file("passwd").c_str(), 0755), 0);
  o.timeout = std::chrono::milliseconds(5000);
  fenko::testing::expect_result(fenko::testing::run("qzlslogins", o), kHeader,
                                "lslogins: Is a directory (os error 21)\n", 1);
}

}  // namespace
