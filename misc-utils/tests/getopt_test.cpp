// The option normaliser's command line and output line from argument lists.
#include "misc-utils/getopt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using fenko::misc_utils::getopt::normalise;
using fenko::misc_utils::getopt::quoted;
using fenko::misc_utils::getopt::read_command_line;

std::string line_of(const std::vector<std::string>& args) {
  // The views point into the strings of args, which the caller keeps alive until the line has been
  // built.
  const std::vector<std::string_view> views(args.begin(), args.end());
  return normalise(read_command_line(views));
}

TEST(Getopt, CommandLineFields) {
  // "--options c:" comes after "-o ab" and replaces it, while each list of long options is added
  // to the last. Two commas in a row leave an empty entry. After "--" even "-o" is a parameter.
  const auto p = read_command_line({"x", "-n", "me", "--longoptions", "a,,b:", "-o", "ab", "--options",
                                    "c:", "-l", "d", "-y", "--", "-o", "z"});
  EXPECT_EQ(p.optstring, "c:");
  EXPECT_EQ(p.longopts, (std::vector<std::string>{"a", "", "b:", "d"}));
  EXPECT_EQ(p.name, "me");
  // "x" was the traditional option string until "-o" replaced it.
  EXPECT_EQ(p.params, (std::vector<std::string>{"-y", "-o", "z"}));

  // The tool's own options are recognised as whole words, so "-oab" and "--options=c" pass through
  // as parameters. The last "-n" has no value and is dropped, which leaves the default name.
  const auto t = read_command_line({"-a", "", "b", "-oab", "--options=c", "-n"});
  // The empty word is taken as the option string and leaves it empty, so "b"
  // is taken as well.
  EXPECT_EQ(t.optstring, "b");
  EXPECT_EQ(t.params, (std::vector<std::string>{"-a", "-oab", "--options=c"}));
  EXPECT_EQ(t.name, "getopt");
}

TEST(Getopt, Lines) {
  struct LineCase {
    std::string name;
    std::vector<std::string> args;
    std::string line;
  };
  // Every line has a blank before each word and a "--" between options and parameters. Unknown
  // options are passed on and a missing value is left out, without an error. In the last row
  // "-\xc3\xffz" is option C3, which takes the rest as its value; in "-\xff\xc3" FF takes none and
  // C3 takes the next parameter, "q".
  const std::vector<LineCase> cases = {
      {"nothing", {}, " --\n"},
      {"short values", {"-o", "ab:", "--", "-a", "-b", "x", "y"}, " -a -b 'x' -- 'y'\n"},
      {"traditional form", {"ab:", "-a", "-bx", "y"}, " -a -b 'x' -- 'y'\n"},
      {"traditional form after parameters", {"-a", "ab:", "-bx", "y"}, " -a -b 'x' -- 'y'\n"},
      {"missing value at the end", {"-o", "a:", "--", "-a"}, " -a --\n"},
      {"unknown short option", {"-o", "a", "--", "-c"}, " -c --\n"},
      {"two colons need a value too", {"-o", "a::", "--", "-a", "v"}, " -a 'v' --\n"},
      {"first occurrence decides", {"-o", "aa:", "--", "-a", "v"}, " -a -- 'v'\n"},
      {"plus is an option character", {"-o", "+:x", "--", "-+:x"}, " '-+' ':x' --\n"},
      {"colon is an option character", {"-o", ":", "--", "-:", "v"}, " '-:' -- 'v'\n"},
      {"long options",
       {"-l", "foo:", "-l", "bar", "--", "--foo=1", "--bar=2", "--baz", "x"},
       " --foo '1' --bar --baz -- 'x'\n"},
      {"long value from the next parameter", {"-l", "foo:", "--", "--foo", "x", "y"}, " --foo 'x' -- 'y'\n"},
      {"long entry without colon passed over", {"-l", "foo,foo:", "--", "--foo", "x"}, " --foo 'x' --\n"},
      {"no abbreviations", {"-l", "foobar:", "--", "--foo", "x"}, " --foo -- 'x'\n"},
      {"empty long value", {"-l", "foo:", "--", "--foo=", "x"}, " --foo '' -- 'x'\n"},
      {"long value missing at the end", {"-l", "foo:", "--", "--foo"}, " --foo --\n"},
      {"a quote in a value", {"-o", "a:", "--", "-a", "it's"}, " -a 'it'\\''s' --\n"},
      {"parameters after --", {"-o", "a", "--", "x", "--", "-a", "--", "--b"}, " -- 'x' '-a' '--' '--b'\n"},
      {"lone dash and empty word", {"-o", "a", "--", "-", ""}, " -- '-' ''\n"},
      {"own options after parameters", {"-o", "a", "-a", "-n", "x"}, " -a --\n"},
      {"own options only before --", {"--", "-o", "ab"}, " -o -- 'ab'\n"},
      {"own option without value ignored", {"-o", "a", "-a", "-l"}, " -a --\n"},
      {"value of -o beginning with a dash", {"-o", "-a:", "--", "--a", "-ax"}, " --a -a 'x' --\n"},
      {"value is the next argument even --", {"-o", "--", "a", "-a"}, " -a -- 'a'\n"},
      {"metacharacters in a long name", {"-l", "a$b", "--", "--a$b", "--x;y"}, " '--a$b' '--x;y' --\n"},
      {"metacharacters in a short option", {"-o", "a", "--", "-*'"}, " '-*' '-'\\''' --\n"},
      {"multi-byte character is one option",
       {"-o", "\xc3\xa9:", "--", "-\xc3\xa9v"},
       " '-\xc3\xa9' 'v' --\n"},
      {"invalid bytes count one each",
       {"-o", "\xff\xc3:", "--", "-\xc3\xffz", "-\xff\xc3", "q"},
       " '-\xc3' '\xffz' '-\xff' '-\xc3' 'q' --\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_of(c.args), c.line);
  }
}

TEST(Getopt, Quoted) {
  // An empty word still needs its two quotes, or the shell would drop it when it reads the line.
  EXPECT_EQ(quoted(""), "''");
  EXPECT_EQ(quoted("a b"), "'a b'");
  // A quote cannot stand inside single quotes, so the quoting is closed, an escaped quote written
  // and the quoting opened again.
  EXPECT_EQ(quoted("'"), "''\\'''");
  // Newline, dollar sign and a byte that is not UTF-8 stay as they are, since single quotes take
  // away any special meaning.
  EXPECT_EQ(quoted("\n$\xff"), "'\n$\xff'");
}

}  // namespace
