// wdctl end to end: the operand is a regular file (no watchdog device is ever
// opened or created), with a tree over /sys/class/watchdog.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

// Expected plain output. Each label is padded to 21 characters, so the four values start in the
// same column.
std::string text_form(const std::string& device, const std::string& identity, const std::string& timeout,
                      const std::string& nowayout) {
  return "Device:              " + device + "\nIdentity:            " + identity +
         "\nTimeout:             " + timeout + "\nNo way out:          " + nowayout + "\n";
}

// Every case reads the same tree, and the number in the operand's last path component picks the
// directory. The files are empty, so only their names matter.
TEST(Wdctl, Shows) {
  skip_unless_root();
  TempDir dir;
  const std::string wd3 = dir.write("watchdog3", "");
  const std::string wd0 = dir.write("watchdog0", "");
  const std::string other = dir.write("other", "");
  // The number is 2^32, one past the largest 32-bit index; the output expected for it is that of
  // watchdog0.
  const std::string big = dir.write("watchdog4294967296", "");
  const std::string plus = dir.write("watchdog+1", "");
  const std::string bare = dir.write("watchdog", "");
  RunOptions o;
  // Some values end in a newline and some don't, and watchdog3's also start with a blank or a tab.
  // White space at either end must go, while the tab inside the identity stays.
  o.trees["/sys/class/watchdog"] = {
      {"watchdog0/identity", "Zero Dog\n"}, {"watchdog0/timeout", "30\n"},
      {"watchdog0/nowayout", "0\n"},        {"watchdog1/identity", "One Dog"},
      {"watchdog1/timeout", "10"},          {"watchdog3/identity", " iTCO \"wdt\"\\\t\x01\n"},
      {"watchdog3/timeout", "\t60\n"},      {"watchdog3/nowayout", "1"},
      {"watchdog1/nowayout", "\xff\n"},
  };
  // JSON escapes the quotes, the backslash, the tab and U+0001, which the text form prints raw.
  // The numbers are JSON strings too.
  const std::string wd3_json = "{\n   \"device\": \"" + wd3 +
                               "\",\n   \"identity\": \"iTCO \\\"wdt\\\"\\\\\\t\\u0001\",\n"
                               "   \"timeout\": \"60\",\n   \"nowayout\": \"1\"\n}\n";
  const std::vector<Case> cases = {
      {"watchdog3", {wd3}, text_form(wd3, "iTCO \"wdt\"\\\t\x01", "60", "1"), "", 0},
      {"watchdog3, JSON", {"-J", wd3}, wd3_json, "", 0},
      {"watchdog3, JSON, long form, -r and -f", {"--json", "-r", "-f", "x", wd3}, wd3_json, "", 0},
      {"watchdog0", {wd0}, text_form(wd0, "Zero Dog", "30", "0"), "", 0},
      {"another name reads watchdog 0", {other}, text_form(other, "Zero Dog", "30", "0"), "", 0},
      {"a number beyond 32 bits reads watchdog 0", {big}, text_form(big, "Zero Dog", "30", "0"), "", 0},
      {"no number reads watchdog 0", {bare}, text_form(bare, "Zero Dog", "30", "0"), "", 0},
      {"watchdog+1 is watchdog 1, a value not UTF-8 unknown",
       {"--reset", "--flags=status", plus},
       text_form(plus, "One Dog", "10", "unknown"),
       "",
       0},
      {"missing watchdog directory",
       {"-J", dir.path() + "/./watchdog3/../watchdog7"},
       "",
       "wdctl: " + dir.path() + "/./watchdog3/../watchdog7: no such device or watchdog not loaded\n",
       1},
      {"no operand and no /dev/watchdog",
       {},
       "",
       "wdctl: /dev/watchdog: no such device or watchdog not loaded\n",
       1},
  };
  // The tree over /dev holds only `null`, so the case without an operand finds no /dev/watchdog,
  // whatever the host has.
  RunOptions with_dev = o;
  with_dev.trees["/dev"] = {{"null", ""}};
  fenko::testing::expect_cases("qzwdctl", cases, with_dev);

  // An existing path without a watchdog directory: every value unknown.
  RunOptions empty;
  // The path exists here, so the status stays 0 although no attribute can be read; a missing path
  // gave 1 above.
  empty.trees["/sys/class/watchdog"] = {};
  fenko::testing::expect_cases(
      "qzwdctl",
      {{"no attributes", {wd3}, text_form(wd3, "unknown", "unknown", "unknown"), "", 0},
       {"no attributes, JSON",
        {"-J", wd3},
        "{\n   \"device\": \"" + wd3 +
            "\",\n   \"identity\": \"unknown\",\n   \"timeout\": \"unknown\",\n   \"nowayout\": "
            "\"unknown\"\n}\n",
        "",
        0}},
      empty);
}

TEST(Wdctl, UsageErrors) {
  // The option -f needs a value, as in the `-f x` case above.
  fenko::testing::expect_usage_error(fenko::testing::run("qzwdctl", {"-f"}));
  // At most one operand is taken.
  fenko::testing::expect_usage_error(fenko::testing::run("qzwdctl", {"a", "b"}));
}

}  // namespace
