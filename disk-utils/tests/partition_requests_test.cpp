// addpart, delpart and resizepart end to end: exact output, messages and status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

// One run of a program: its arguments, then the exact standard output, standard error and exit
// status expected from it.
struct Case {
  std::string program;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// Names other than the first two fall through to the resizepart line, so a further program needs
// its own branch here.
std::string usage_line(const std::string& program) {
  if (program == "qzaddpart") return "Usage: qzaddpart <DEVICE> <PARTITION> <START> <LENGTH>";
  if (program == "qzdelpart") return "Usage: qzdelpart <DEVICE> <PARTITION>";
  return "Usage: qzresizepart <DEVICE> <PARTITION> <LENGTH>";
}

// The option handling's usage error for `program`.
std::string usage(const std::string& program, const std::string& message) {
  // The message may span several lines, as with the list of missing arguments or a tip. The usage
  // line follows after one blank line, and the message must not end in a newline of its own.
  return "error: " + message + "\n\n" + usage_line(program) + "\n\nFor more information, try '--help'.\n";
}

// The operand is passed without its angle brackets, and the value is quoted just as it was typed,
// so " 2048" keeps its leading blank.
std::string invalid(const std::string& value, const std::string& operand, const std::string& reason) {
  return "invalid value '" + value + "' for '<" + operand + ">': " + reason;
}

// Reported for text that is not a strict decimal number: "x", " 2048", a lone "-" or "++1". One
// leading plus sign is accepted, so "+2048" does not end up here.
const std::string kDigit = "invalid digit found in string";
// Reported for well-formed digits that exceed the operand's width. PARTITION has 32 bits and fails
// from 4294967296 on; START has 64 bits and fails at 18446744073709551616.
const std::string kLarge = "number too large to fit in target type";

// Two kinds of failure are kept apart. Arguments that can't be parsed give status 2 with the usage
// text, while a number that parses but is refused by the program gives status 1 with a single line
// under the command's name. For delpart, 129 is the second kind and 4294967296 the first.
TEST(PartitionRequests, EndToEnd) {
  // Numbers are printed from their parsed value, so "010" shows as 10 and "00129" as 129. The
  // device operand is echoed as given, and a name like nosuchdisk, a lone "-" or an empty string
  // is accepted. A lone "-" counts as an operand, but "-1" is taken for an option and draws the
  // tip about "--". Missing operands are listed together, in their usage order.
  const std::vector<Case> cases = {
      // addpart
      {"qzaddpart",
       {"/dev/sda", "1", "2048", "204800"},
       "addpart: /dev/sda: adding partition 1 start=2048 length=204800\n",
       "",
       0},
      {"qzaddpart",
       {"/dev/sda", "0", "0", "1"},
       "addpart: /dev/sda: adding partition 0 start=0 length=1\n",
       "",
       0},
      {"qzaddpart",
       {"/dev/sda", "1", "+2048", "010"},
       "addpart: /dev/sda: adding partition 1 start=2048 length=10\n",
       "",
       0},
      {"qzaddpart",
       {"/dev/sda", "4294967295", "18446744073709551615", "18446744073709551615"},
       "addpart: /dev/sda: adding partition 4294967295 start=18446744073709551615 "
       "length=18446744073709551615\n",
       "",
       0},
      {"qzaddpart",
       {"nosuchdisk", "1", "1", "1"},
       "addpart: nosuchdisk: adding partition 1 start=1 length=1\n",
       "",
       0},
      {"qzaddpart", {"-", "1", "1", "1"}, "addpart: -: adding partition 1 start=1 length=1\n", "", 0},
      {"qzaddpart", {"", "1", "1", "1"}, "addpart: : adding partition 1 start=1 length=1\n", "", 0},
      {"qzaddpart", {"/dev/sda", "1", "2048", "0"}, "", "addpart: length must be greater than zero\n", 1},
      {"qzaddpart",
       {"/dev/sda", "1", "2048"},
       "",
       usage("qzaddpart", "the following required arguments were not provided:\n  <LENGTH>"),
       2},
      {"qzaddpart",
       {},
       "",
       usage("qzaddpart",
             "the following required arguments were not provided:\n  <DEVICE>\n  <PARTITION>\n  <START>\n  "
             "<LENGTH>"),
       2},
      {"qzaddpart",
       {"/dev/sda", "x", "2048", "1"},
       "",
       usage("qzaddpart", invalid("x", "PARTITION", kDigit)),
       2},
      {"qzaddpart",
       {"/dev/sda", "4294967296", "2048", "1"},
       "",
       usage("qzaddpart", invalid("4294967296", "PARTITION", kLarge)),
       2},
      {"qzaddpart",
       {"/dev/sda", "1", "18446744073709551616", "1"},
       "",
       usage("qzaddpart", invalid("18446744073709551616", "START", kLarge)),
       2},
      {"qzaddpart",
       {"/dev/sda", "1", " 2048", "1"},
       "",
       usage("qzaddpart", invalid(" 2048", "START", kDigit)),
       2},
      {"qzaddpart",
       {"/dev/sda", "-", "2048", "1"},
       "",
       usage("qzaddpart", invalid("-", "PARTITION", kDigit)),
       2},
      {"qzaddpart",
       {"/dev/sda", "1", "2048", "1", "5"},
       "",
       usage("qzaddpart", "unexpected argument '5' found"),
       2},
      {"qzaddpart",
       {"/dev/sda", "1", "2048", "-1"},
       "",
       usage("qzaddpart", "unexpected argument '-1' found\n\n  tip: to pass '-1' as a value, use '-- -1'"),
       2},
      {"qzaddpart",
       {"-x", "1", "2048", "1"},
       "",
       usage("qzaddpart", "unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'"),
       2},
      {"qzaddpart",
       {"/dev/\xFF", "1", "2048", "1"},
       "",
       usage("qzaddpart", "invalid UTF-8 was detected in one or more arguments"),
       2},
      // delpart
      {"qzdelpart", {"/dev/sda", "1"}, "delpart: /dev/sda: deleting partition 1\n", "", 0},
      {"qzdelpart", {"/dev/sda", "128"}, "delpart: /dev/sda: deleting partition 128\n", "", 0},
      {"qzdelpart", {"/dev/sda", "+007"}, "delpart: /dev/sda: deleting partition 7\n", "", 0},
      {"qzdelpart", {"/dev/sda", "0"}, "", "delpart: invalid partition number 0: must be 1-128\n", 1},
      {"qzdelpart", {"/dev/sda", "129"}, "", "delpart: invalid partition number 129: must be 1-128\n", 1},
      {"qzdelpart",
       {"/dev/sda", "4294967295"},
       "",
       "delpart: invalid partition number 4294967295: must be 1-128\n",
       1},
      {"qzdelpart", {"/dev/sda", "00129"}, "", "delpart: invalid partition number 129: must be 1-128\n", 1},
      {"qzdelpart",
       {"/dev/sda", "4294967296"},
       "",
       usage("qzdelpart", invalid("4294967296", "PARTITION", kLarge)),
       2},
      {"qzdelpart",
       {"/dev/sda"},
       "",
       usage("qzdelpart", "the following required arguments were not provided:\n  <PARTITION>"),
       2},
      {"qzdelpart", {"/dev/sda", "1", "2"}, "", usage("qzdelpart", "unexpected argument '2' found"), 2},
      // resizepart
      {"qzresizepart",
       {"/dev/sda", "3", "1048576"},
       "resizepart: /dev/sda: resizing partition 3 to 1048576 sectors\n",
       "",
       0},
      {"qzresizepart",
       {"/dev/sda", "0", "5"},
       "resizepart: /dev/sda: resizing partition 0 to 5 sectors\n",
       "",
       0},
      {"qzresizepart", {"-", "+1", "+05"}, "resizepart: -: resizing partition 1 to 5 sectors\n", "", 0},
      {"qzresizepart", {"/dev/sda", "3", "0"}, "", "resizepart: length must be greater than zero\n", 1},
      {"qzresizepart",
       {"/dev/sda", "3", "++1"},
       "",
       usage("qzresizepart", invalid("++1", "LENGTH", kDigit)),
       2},
      {"qzresizepart",
       {"/dev/sda", "3"},
       "",
       usage("qzresizepart", "the following required arguments were not provided:\n  <LENGTH>"),
       2},
      {"qzresizepart",
       {"/dev/sda", "3", "1", "x"},
       "",
       usage("qzresizepart", "unexpected argument 'x' found"),
       2},
      {"qzresizepart",
       {"--size", "/dev/sda", "3", "1"},
       "",
       usage("qzresizepart",
             "unexpected argument '--size' found\n\n  tip: to pass '--size' as a value, use '-- --size'"),
       2},
  };
  for (const auto& c : cases) {
    std::string trace = c.program;
    // The quotes make an empty argument or a leading blank visible in the trace.
    for (const auto& a : c.args) trace += " '" + a + "'";
    SCOPED_TRACE(trace);
    // The cases name the programs with the prefix qz, while their ordinary output and the status 1
    // messages use the plain command name. The usage text carries the prefixed name again.
    auto r = fenko::testing::run(c.program, c.args);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
  }
}

// Asking for help succeeds with status 0, writes to standard output and leaves standard error
// empty, unlike the usage errors above.
TEST(PartitionRequests, HelpOnStandardOutput) {
  // The parts of the help text that differ between the programs. The operands block ends with its
  // own newline, and the blank line before "Options:" depends on that.
  struct HelpCase {
    std::string program;
    std::string arg;
    std::string about;
    std::string operands;
  };
  // The operand names are padded to a common width within each program, so adding a longer name
  // means aligning the whole block again. Both spellings of the option are covered, -h by addpart
  // and --help by the other two.
  const std::vector<HelpCase> cases = {
      {"qzaddpart", "-h", "Tell the kernel about the existence of a partition",
       "  <DEVICE>     Device (e.g. /dev/sda)\n  <PARTITION>  Partition number\n  <START>      Start sector\n"
       "  <LENGTH>     Length in sectors\n"},
      {"qzdelpart", "--help", "Tell the kernel to forget about a partition",
       "  <DEVICE>     Device (e.g. /dev/sda)\n  <PARTITION>  Partition number to delete\n"},
      {"qzresizepart", "--help", "Tell the kernel about the new size of a partition",
       "  <DEVICE>     Device (e.g. /dev/sda)\n  <PARTITION>  Partition number\n  <LENGTH>     New length in "
       "sectors\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arg);
    // The device alone leaves required operands missing, which would otherwise be a usage error
    // with status 2. The help option must therefore win over that check, even when it comes after
    // an operand.
    auto r = fenko::testing::run(c.program, {"/dev/sda", c.arg});
    fenko::testing::expect_result(r,
                                  c.about + "\n\n" + usage_line(c.program) + "\n\nArguments:\n" + c.operands +
                                      "\nOptions:\n  -h, --help  Print help\n",
                                  "", 0);
  }
}

}  // namespace
