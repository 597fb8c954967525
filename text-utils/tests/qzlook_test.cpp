// look end to end: prefix matches in file order, lower-case comparison, lines
// that are not UTF-8 skipped, read errors, and failed writes ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Checks which lines of a word list qzlook prints for a given prefix. The list is out of order on
// purpose of the cases: matches lie apart, with other words between them, so the whole file has to
// be searched. It also holds mixed capitals, a line that is not UTF-8, a CRLF ending and a last
// line without a line feed. The same list serves as a named file and as the default dictionary.
const std::string kWords =
    "apple\n"
    "Apricot\n"
    "zebra\n"
    "ap\xff"
    "ple\n"
    "ap\n"
    "apple pie\r\n"
    "APEX\n"
    "banana\n"
    "apricot";

TEST(Look, Files) {
  fenko::testing::TempDir dir;
  dir.write("words", kWords);
  // These lines try lower-casing beyond ASCII. U+0130 lowers to "i" and U+0307, two characters, so
  // it matches the first and third lines but not plain "istanbul". The Kelvin sign U+212A lowers
  // to an ordinary "k" and so finds "Kelvin" as well as itself. The short Greek word differs from
  // the searched prefix in its third letter.
  dir.write("cases",
            "i\u0307stanbul\n"
            "istanbul\n"
            "\u0130STANBUL\n"
            "\u0391\u03b8\u03b7\u03bd\u03b1\n"
            "\u03b1\u03b8\u03b7\u03bd\u03b1\u03af\u03bf\u03c2\n"
            "\u03b1\u03b8\u03b5\n"
            "Kelvin\n"
            "\u212a\n");
  const std::string plain = "apple\nap\napple pie\napricot\n";
  // A line matches if it starts with the string, so "apple" finds "apple pie" but not "ap".
  // Finding nothing is no error: the status stays 0. The empty string brings out eight of the nine
  // lines, all but the invalid one. With -f both sides are lowered for the comparison, while the
  // line is printed with its own capitals. The carriage return of "apple pie" is not printed.
  const std::vector<Case> cases = {
      {"prefix, file order, invalid line skipped", {"ap", "@/words"}, plain, "", 0},
      {"line equal to the string matches, shorter not", {"apple", "@/words"}, "apple\napple pie\n", "", 0},
      {"no match", {"zz", "@/words"}, "", "", 0},
      {"empty string matches every valid line",
       {"", "@/words"},
       "apple\nApricot\nzebra\nap\napple pie\nAPEX\nbanana\napricot\n",
       "",
       0},
      {"ignore case keeps each line's capitals",
       {"-f", "AP", "@/words"},
       "apple\nApricot\nap\napple pie\nAPEX\napricot\n",
       "",
       0},
      {"flags without effect", {"-a", "-d", "-t", "x", "ap", "@/words"}, plain, "", 0},
      {"one multi-byte terminating character", {"-t", "\u00e9", "ap", "@/words"}, plain, "", 0},
      {"dotted capital I without -f", {"\u0130", "@/cases"}, "\u0130STANBUL\n", "", 0},
      {"dotted capital I lowers to two characters",
       {"-f", "\u0130s", "@/cases"},
       "i\u0307stanbul\n\u0130STANBUL\n",
       "",
       0},
      {"upper-case Greek",
       {"-f", "\u0391\u0398\u0397\u039d", "@/cases"},
       "\u0391\u03b8\u03b7\u03bd\u03b1\n\u03b1\u03b8\u03b7\u03bd\u03b1\u03af\u03bf\u03c2\n",
       "",
       0},
      {"kelvin sign", {"-f", "\u212a", "@/cases"}, "Kelvin\n\u212a\n", "", 0},
      {"missing file",
       {"ap", "@/missing"},
       "",
       "look: @/missing: No such file or directory (os error 2)\n",
       1},
      {"directory", {"ap", "@"}, "", "look: @: Is a directory (os error 21)\n", 1},
  };
  fenko::testing::expect_cases("qzlook", fenko::testing::with_path(cases, dir.path()));
}

TEST(Look, UnreadableFile) {
  // Mode 0000 does not stop root from reading, so the run drops its privileges, which in turn
  // takes root.
  skip_unless_root("drops privileges");
  fenko::testing::TempDir dir;
  dir.write("secret", "apple\n", 0000);
  RunOptions dropped;
  dropped.drop_privileges = true;
  dropped.args = {"ap", dir.file("secret")};
  fenko::testing::expect_result(fenko::testing::run("qzlook", dropped), "",
                                "look: " + dir.file("secret") + ": Permission denied (os error 13)\n", 1);
}

TEST(Look, DefaultWordList) {
  skip_unless_root();
  RunOptions o;
  // No file is named in the arguments, so the search falls to the default path, which is given
  // known contents for this run.
  o.trees["/usr/share/dict"] = {{"words", kWords}};
  o.args = {"ap"};
  fenko::testing::expect_result(fenko::testing::run("qzlook", o), "apple\nap\napple pie\napricot\n", "", 0);

  // The directory is still there but has no "words" in it, so the default file is reported missing
  // by its full path.
  o.trees["/usr/share/dict"] = {{"other", "ap\n"}};
  fenko::testing::expect_result(fenko::testing::run("qzlook", o), "",
                                "look: /usr/share/dict/words: No such file or directory (os error 2)\n", 1);
}

TEST(Look, FailedWritesIgnored) {
  fenko::testing::TempDir dir;
  dir.write("words", kWords);
  RunOptions o;
  // "ap" has matches in this list, so there is output that can fail.
  o.args = {"ap", dir.file("words")};
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzlook", o), "", "", 0);
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzlook", o), "", "", 0);
}

TEST(Look, HelpAndUsage) {
  fenko::testing::expect_help("qzlook",
                              "Display lines beginning with a given string\n\n"
                              "Usage: qzlook [OPTIONS] <STRING> [FILE]\n\n"
                              "Arguments:\n"
                              "  <STRING>  String to look for\n"
                              "  [FILE]    File to search (default /usr/share/dict/words)\n\n"
                              "Options:\n"
                              "  -a             Use alternate dictionary\n"
                              "  -d             Use only alphanumeric characters for comparison\n"
                              "  -f             Ignore case\n"
                              "  -t <TERMCHAR>  Terminate character\n"
                              "  -h, --help     Print help\n");
  // The string is required and must be UTF-8. -t takes exactly one character: "ab" is too long and
  // the empty value too short, while a multi-byte character passes above.
  fenko::testing::expect_usage_errors("qzlook",
                                      {{}, {"-t", "ab", "x"}, {"-t", "", "x"}, {"-x", "a"}, {"\xff"}});
}

}  // namespace
