// The value grammars (numbers, floats, one character, possible values) and
// the colour decision.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_tables.hpp"

namespace {

using namespace fenko::cli_test;

// Feeds rows of command name, argument list and expected result text to run_cases, pinning both
// the printed value and the exact error wording for choices, integers, floats and single
// characters. The colour test works differently: it walks its own table, puts five environment
// variables into the state a row describes, then compares fenko::cli::use_colour with the row's
// answer. Since those variables belong to the whole process, an Environment object records them
// before the loop and puts them back when the test ends.
TEST(CliValues, PossibleValuesAndDefaults) {
  const std::string possible = "\n  [possible values: report, reset, open, close, finish]";
  // A choice is reported by its zero-based place in the list, so report gives 0 and finish gives
  // 4. Matching is exact: a different case, a prefix such as rep and an empty string are refused
  // with the full list. The first row also fixes what omitted options print: o=0, c=- and v=false.
  run_cases({
      {"choice_operand", {"report", "/dev/x"}, "ok command=0 device=/dev/x o=0 c=- v=false"},
      {"choice_operand",
       {"-o", "8", "finish", "/dev/x", "-c", "2", "-v"},
       "ok command=4 device=/dev/x o=8 c=2 v=true"},
      {"choice_operand", {"Report", "/dev/x"}, "invalid value 'Report' for '<COMMAND>'" + possible},
      {"choice_operand", {"rep", "/dev/x"}, "invalid value 'rep' for '<COMMAND>'" + possible},
      {"choice_operand", {"", "/dev/x"}, "invalid value '' for '<COMMAND>'" + possible},
      {"choice_operand", {"reset", "/dev/x", "/dev/y"}, "unexpected argument '/dev/y' found"},
      {"choice_operand",
       {"reset", "/dev/x", "-o", "x"},
       "invalid value 'x' for '--offset <OFFSET>': invalid digit found in string"},
      {"choice_operand", {"--off", "3"}, with_tip("unexpected argument '--off' found", "--off")},
  });
}

TEST(CliValues, Numbers) {
  // The limits are tested on both sides: 4294967295 fits PARTITION and one more does not, while
  // START goes up to 18446744073709551615. One leading plus and leading zeros are accepted, but
  // spaces are not trimmed and non-ASCII digits are refused. The "--" lets -1 arrive as an
  // operand, where its minus sign is an invalid digit. An empty value has its own message,
  // distinct from a lone sign.
  run_cases({
      {"number_operands", {"d", "+5", "007", "0"}, "ok d 5 7 0"},
      {"number_operands",
       {"d", "4294967295", "18446744073709551615", "1"},
       "ok d 4294967295 18446744073709551615 1"},
      {"number_operands",
       {"d", "4294967296", "1", "1"},
       "invalid value '4294967296' for '<PARTITION>': number too large to fit in target type"},
      {"number_operands",
       {"d", "1", "18446744073709551616", "1"},
       "invalid value '18446744073709551616' for '<START>': number too large to fit in target type"},
      {"number_operands",
       {"d", "1", "99999999999999999999999999", "1"},
       "invalid value '99999999999999999999999999' for '<START>': number too large to fit in target type"},
      {"number_operands",
       {"d", "", "1", "1"},
       "invalid value '' for '<PARTITION>': cannot parse integer from empty string"},
      {"number_operands",
       {"d", " 5", "1", "1"},
       "invalid value ' 5' for '<PARTITION>': invalid digit found in string"},
      {"number_operands",
       {"d", "5 ", "1", "1"},
       "invalid value '5 ' for '<PARTITION>': invalid digit found in string"},
      {"number_operands",
       {"d", "+", "1", "1"},
       "invalid value '+' for '<PARTITION>': invalid digit found in string"},
      {"number_operands",
       {"d", "++5", "1", "1"},
       "invalid value '++5' for '<PARTITION>': invalid digit found in string"},
      {"number_operands",
       {"d", "0x10", "1", "1"},
       "invalid value '0x10' for '<PARTITION>': invalid digit found in string"},
      {"number_operands",
       {"d", "1", "--", "-1", "1"},
       "invalid value '-1' for '<START>': invalid digit found in string"},
      {"number_operands",
       {"d", "1", "1", "١"},
       "invalid value '١' for '<LENGTH>': invalid digit found in string"},
      {"signed_value",
       {"-p", ""},
       "invalid value '' for '--priority <PRIORITY>': cannot parse integer from empty string"},
      {"signed_value",
       {"-p-"},
       "invalid value '-' for '--priority <PRIORITY>': invalid digit found in string"},
      {"signed_value",
       {"-p+-1"},
       "invalid value '+-1' for '--priority <PRIORITY>': invalid digit found in string"},
      {"signed_value",
       {"-p2147483648"},
       "invalid value '2147483648' for '--priority <PRIORITY>': number too large to fit in target type"},
  });
}

TEST(CliValues, Floats) {
  // Starts with the quote that closes the option name, so each row's text must stop right after
  // <DIVISOR>.
  const std::string bad = "': invalid float literal";
  // Out-of-range floats are not errors: 1e999 becomes inf and 1e-999 becomes 0, yet 5e-324, the
  // smallest positive double, must survive. A zero mantissa stays 0 whatever its exponent, as in
  // 0.000e999. Hex floats, leading spaces and nan(1), which strtod would take, are refused. The
  // failing rows omit -T and -I, so a bad float must be reported ahead of any complaint about
  // those.
  run_cases({
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "1.0"}, "ok T=t I=i d=1"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d-2"}, "ok T=t I=i d=-2"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "1e3"}, "ok T=t I=i d=1000"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "+2.5E-1"}, "ok T=t I=i d=0.25"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", ".5"}, "ok T=t I=i d=0.5"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "5."}, "ok T=t I=i d=5"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "inf"}, "ok T=t I=i d=inf"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "Infinity"}, "ok T=t I=i d=inf"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "--divisor=-INF"}, "ok T=t I=i d=-inf"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "NaN"}, "ok T=t I=i d=nan"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "1e999"}, "ok T=t I=i d=inf"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "1e-999"}, "ok T=t I=i d=0"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "5e-324"}, "ok T=t I=i d=5e-324"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d-1e999"}, "ok T=t I=i d=-inf"},
      {"required_values_and_float", {"-T", "t", "-I", "i", "-d", "0.000e999"}, "ok T=t I=i d=0"},
      {"required_values_and_float", {"-d", "0x1p3"}, "invalid value '0x1p3' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", " 1"}, "invalid value ' 1' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "1 "}, "invalid value '1 ' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "1.0x"}, "invalid value '1.0x' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", ""}, "invalid value '' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "."}, "invalid value '.' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "1e"}, "invalid value '1e' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "e5"}, "invalid value 'e5' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float",
       {"-d", "infinit"},
       "invalid value 'infinit' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float",
       {"-d", "nan(1)"},
       "invalid value 'nan(1)' for '--divisor <DIVISOR>" + bad},
      {"required_values_and_float", {"-d", "1,5"}, "invalid value '1,5' for '--divisor <DIVISOR>" + bad},
  });
}

TEST(CliValues, OneCharacter) {
  // Length is counted in code points, not bytes: é takes two bytes in UTF-8 but passes as U+00E9,
  // while ab is too long. A lone dash after -t is taken as the value.
  run_cases({
      {"character_value", {"-t", "é", "x"}, "ok t=U+00E9 string=x file=-"},
      {"character_value", {"-t:", "x", "f"}, "ok t=U+003A string=x file=f"},
      {"character_value", {"-t", "-", "x"}, "ok t=U+002D string=x file=-"},
      {"character_value",
       {"-t", "ab", "x"},
       "invalid value 'ab' for '-t <TERMCHAR>': too many characters in string"},
      {"character_value",
       {"-t", "", "x"},
       "invalid value '' for '-t <TERMCHAR>': cannot parse char from empty string"},
  });
}

// Scope guard for the process environment: construction takes the snapshot and destruction writes
// it back, so restoration also happens if the test leaves early.
class Environment {
 public:
  // A variable that the colour test changes must be listed here, or its change would outlast the
  // test. The order also matters, because saved values are matched to names by index.
  static constexpr const char* kNames[] = {"NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR", "TERM", "CI"};
  Environment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // The text is copied because later setenv calls may invalidate the pointer from getenv. A
      // null pointer becomes nullopt, which keeps "not set" apart from "set to empty".
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~Environment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i]);
  }
  // No value removes the variable, while an empty string sets it to empty; the table relies on
  // that difference. An existing value is overwritten.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  // Holds one entry per name in kNames, in the same order.
  std::vector<std::optional<std::string>> saved_;
};

TEST(CliColour, DecisionTable) {
  using S = std::optional<std::string>;
  struct Row {
    // Five columns share one type, so swapping two in a row still compiles and silently tests
    // something else.
    S no_color, force, clicolor, term, ci;
    bool tty;
    bool expected;
  };
  const S unset;
  // A non-empty NO_COLOR beats everything, then a non-empty CLICOLOR_FORCE wins even without a
  // terminal. Otherwise a terminal is required, and CLICOLOR decides if set: exactly 0 means off,
  // while 00 or empty means on. Failing that, a missing or dumb TERM means off unless CI is set,
  // even to empty; an empty TERM still gives colour.
  const std::vector<Row> rows = {
      {unset, unset, unset, "xterm", unset, true, true}, {unset, unset, unset, "xterm", unset, false, false},
      {unset, unset, unset, "dumb", unset, true, false}, {unset, unset, unset, unset, unset, true, false},
      {unset, unset, unset, "", unset, true, true},      {unset, unset, unset, "dumb", "", true, true},
      {unset, unset, unset, unset, "true", true, true},  {unset, unset, unset, unset, "true", false, false},
      {unset, unset, "1", "dumb", unset, true, true},    {unset, unset, "", unset, unset, true, true},
      {unset, unset, "0", "xterm", unset, true, false},  {unset, unset, "00", "dumb", unset, true, true},
      {unset, "1", unset, unset, unset, false, true},    {unset, "1", "0", "dumb", unset, false, true},
      {unset, "", unset, unset, unset, false, false},    {"1", unset, unset, "xterm", unset, true, false},
      {"1", "1", unset, "xterm", unset, true, false},    {"", unset, unset, "xterm", unset, true, true},
      {"", "1", unset, unset, unset, false, true},
  };
  // Must be created before the loop's first change, or the snapshot would hold a row's values.
  Environment saved;
  for (const Row& r : rows) {
    // Names the row in a failure message, as the expectation below looks the same for each one.
    SCOPED_TRACE(fmt::format("NO_COLOR={} CLICOLOR_FORCE={} CLICOLOR={} TERM={} CI={} tty={}",
                             opt(r.no_color), opt(r.force), opt(r.clicolor), opt(r.term), opt(r.ci), r.tty));
    // Each row writes all five variables, unset ones included, so nothing leaks in from the
    // previous row or the calling shell.
    Environment::set("NO_COLOR", r.no_color);
    Environment::set("CLICOLOR_FORCE", r.force);
    Environment::set("CLICOLOR", r.clicolor);
    Environment::set("TERM", r.term);
    Environment::set("CI", r.ci);
    // Rows with the same tty flag expect different answers, so use_colour has to read the
    // environment afresh on each call. A mismatch is not fatal, and the remaining rows still run.
    EXPECT_EQ(fenko::cli::use_colour(r.tty), r.expected);
  }
}

}  // namespace
