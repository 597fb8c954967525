// The option parser over tables shaped like the programs': value forms,
// operands, negatives, repeats, required arguments, unknown options and
// mistakes in a table.
#include <optional>
#include <string>
#include <vector>

#include "cli_tables.hpp"

namespace {

using namespace fenko::cli_test;

// A value may stand apart ("-n 2"), be joined to the letter ("-n2") or follow "=". One "=" is
// dropped after a letter, so "-n==2" gives "=2", and a long option splits at its first "=", so
// "--nr=a=b" gives "a=b". In a cluster, flags are read until a letter that takes a value, which
// then gets the rest: "-an4" sets a and gives 4 to nr, and "-nh" gives "h" rather than the help.
TEST(CliParse, ValueForms) {
  // Each row holds a table's name, the arguments and the expected outcome: "ok" with the
  // variables, "help", or the error message. An optional value that wasn't given prints as "-",
  // the same as a lone dash that was. A value standing apart may be "-" or empty, but "-z" or "--"
  // after "-L" counts as a missing value. With_tip marks errors that carry the "--" tip; a table
  // such as flag_only, which takes no operands, expects none.
  run_cases({
      {"clustered_flags_and_value", {"-n", "2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"clustered_flags_and_value", {"-n2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"clustered_flags_and_value", {"--nr", "2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"clustered_flags_and_value", {"--nr=2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"clustered_flags_and_value", {"-n=2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"clustered_flags_and_value", {"-n==2"}, "ok a=false d=false u=false v=false nr==2 device=-"},
      {"clustered_flags_and_value", {"--nr="}, "ok a=false d=false u=false v=false nr= device=-"},
      {"clustered_flags_and_value", {"--nr=-1"}, "ok a=false d=false u=false v=false nr=-1 device=-"},
      {"clustered_flags_and_value", {"--nr=a=b"}, "ok a=false d=false u=false v=false nr=a=b device=-"},
      {"clustered_flags_and_value", {"-n-1"}, "ok a=false d=false u=false v=false nr=-1 device=-"},
      {"clustered_flags_and_value",
       {"-an4", "/dev/sda"},
       "ok a=true d=false u=false v=false nr=4 device=/dev/sda"},
      {"clustered_flags_and_value", {"-avd"}, "ok a=true d=true u=false v=true nr=- device=-"},
      {"clustered_flags_and_value", {"-nh"}, "ok a=false d=false u=false v=false nr=h device=-"},
      {"clustered_flags_and_value",
       {"/dev/sda", "-v"},
       "ok a=false d=false u=false v=true nr=- device=/dev/sda"},
      {"value_with_default", {"-Lnever"}, "ok z=false color=never device=-"},
      {"value_with_default", {"-L", "never", "disk"}, "ok z=false color=never device=disk"},
      {"value_with_default", {"--color=never"}, "ok z=false color=never device=-"},
      {"value_with_default", {"-zL", "x"}, "ok z=true color=x device=-"},
      {"value_with_default", {}, "ok z=false color=auto device=-"},
      {"value_with_default", {"-L"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"value_with_default", {"--color"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"value_with_default", {"-L", "-z"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"value_with_default", {"-L", "--"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"value_with_default", {"-L", "-"}, "ok z=false color=- device=-"},
      {"value_with_default", {"-L", ""}, "ok z=false color= device=-"},
      {"long_names_of_their_own", {"--default", "--traytoggle"}, "ok d=true T=true"},
      {"long_names_of_their_own", {"-dT"}, "ok d=true T=true"},
      {"long_names_of_their_own", {"--default-drive"}, "unexpected argument '--default-drive' found"},
      {"long_name_of_its_own", {"-t", "minix", "img"}, "ok t=minix device=img"},
      {"long_name_of_its_own", {"img", "--type="}, "ok t= device=img"},
      {"long_name_of_its_own", {"img"}, "ok t=ext2 device=img"},
      {"long_name_of_its_own",
       {"--fs-type", "x", "img"},
       with_tip("unexpected argument '--fs-type' found", "--fs-type")},
  });
}

// A lone "-" and an empty string are operands, not options. The first "--" ends the options and is
// dropped, so a second one is an ordinary operand, and so is "--help" after it. Operands fill the
// table in the order of declaration, and one too many is an error even when it comes after "--".
TEST(CliParse, OperandsDashAndEmpty) {
  // Numbers are read as decimal: "+2048" gives 2048 and "010" gives 10, not 8. Without "--", "-1"
  // is taken for an option and never reaches the number conversion, while "-" does and fails
  // there. When several operands are missing, the message lists them all, one to a line. Options
  // are still recognised after an operand, as in "a -t minix".
  run_cases({
      {"clustered_flags_and_value", {"-"}, "ok a=false d=false u=false v=false nr=- device=-"},
      {"clustered_flags_and_value", {""}, "ok a=false d=false u=false v=false nr=- device="},
      {"clustered_flags_and_value", {"--", "-x"}, "ok a=false d=false u=false v=false nr=- device=-x"},
      {"clustered_flags_and_value", {"--", "--"}, "ok a=false d=false u=false v=false nr=- device=--"},
      {"clustered_flags_and_value",
       {"--", "--help"},
       "ok a=false d=false u=false v=false nr=- device=--help"},
      {"clustered_flags_and_value", {"a", "b"}, "unexpected argument 'b' found"},
      {"clustered_flags_and_value", {"a", "--", "-v"}, "unexpected argument '-v' found"},
      {"number_operands", {"-", "1", "+2048", "010"}, "ok - 1 2048 10"},
      {"number_operands",
       {"/dev/x", "-", "2", "3"},
       "invalid value '-' for '<PARTITION>': invalid digit found in string"},
      {"number_operands", {"/dev/x", "1", "2", "3", "4"}, "unexpected argument '4' found"},
      {"number_operands", {"/dev/x", "-1", "2", "3"}, with_tip("unexpected argument '-1' found", "-1")},
      {"number_operands",
       {"/dev/x", "1", "2"},
       "the following required arguments were not provided:\n  <LENGTH>"},
      {"number_operands",
       {},
       "the following required arguments were not provided:\n  <DEVICE>\n  <PARTITION>\n  <START>\n  "
       "<LENGTH>"},
      {"flag_only", {"x"}, "unexpected argument 'x' found"},
      {"flag_only", {"-x"}, "unexpected argument '-x' found"},
      {"long_name_of_its_own", {"a", "b"}, "unexpected argument 'b' found"},
      {"long_name_of_its_own", {"a", "-t", "minix"}, "ok t=minix device=a"},
      {"required_operand", {"dev", "100", "-L", "x"}, "ok L=x f=false device=dev size=100"},
      {"signed_operands", {"2"}, "ok 3=false y=false month=2 year=-"},
      {"signed_operands", {"2", "2024", "-y"}, "ok 3=false y=true month=2 year=2024"},
      {"signed_operands", {"2", "2024", "1"}, "unexpected argument '1' found"},
  });
}

// Whether a negative value may stand apart depends on the option. For signed_value, "-p -1" counts
// as a missing value, while the joined "-p-1", "-p=-1" and "--priority=-1" work. The -n of
// negative_value_and_lists takes "-5" as the next argument, but still refuses "-x", which is no
// number. The -p list in that same table refuses "-5", so the permission belongs to one option and
// not to the table.
TEST(CliParse, Negatives) {
  // A negative operand needs "--" in front of it, or it is reported as an unknown option. In "-v1"
  // the flag v is read first and the rest is reported as "-1", without the tip. The year rows sit
  // at the 32-bit signed limits: 2147483647 and -2147483648 pass, and one step further gives "too
  // large" or "too small", each with its own message.
  run_cases({
      {"signed_value", {"-p-1"}, "ok a=false p=-1 devices=[]"},
      {"signed_value", {"-p=-1"}, "ok a=false p=-1 devices=[]"},
      {"signed_value", {"--priority=-1", "x"}, "ok a=false p=-1 devices=[\"x\"]"},
      {"signed_value", {"-p", "+5"}, "ok a=false p=5 devices=[]"},
      {"signed_value", {"-p", "-1"}, "a value is required for '--priority <PRIORITY>' but none was supplied"},
      {"signed_value",
       {"--priority", "-1"},
       "a value is required for '--priority <PRIORITY>' but none was supplied"},
      {"negative_value_and_lists", {"-n", "-5", "-p", "1"}, "ok n=-5 p=[1] g=[] u=[]"},
      {"negative_value_and_lists", {"-n-5"}, "ok n=-5 p=[] g=[] u=[]"},
      {"negative_value_and_lists", {"-n", "+5"}, "ok n=5 p=[] g=[] u=[]"},
      {"negative_value_and_lists",
       {"-n", "-x"},
       "a value is required for '-n <PRIORITY>' but none was supplied"},
      {"negative_value_and_lists",
       {"-n", "-"},
       "invalid value '-' for '-n <PRIORITY>': invalid digit found in string"},
      {"negative_value_and_lists",
       {"-p", "-5", "-n", "1"},
       "a value is required for '-p <PIDS>' but none was supplied"},
      {"signed_operand_list", {"--", "-1", "2"}, "ok v=false pids=[-1, 2]"},
      {"signed_operand_list", {"-1"}, with_tip("unexpected argument '-1' found", "-1")},
      {"signed_operand_list", {"-v1"}, "unexpected argument '-1' found"},
      {"signed_operand_list",
       {"1", "-v", "x"},
       "invalid value 'x' for '<PIDS>': invalid digit found in string"},
      {"signed_operands", {"--", "1", "-2147483648"}, "ok 3=false y=false month=1 year=-2147483648"},
      {"signed_operands", {"1", "2147483647"}, "ok 3=false y=false month=1 year=2147483647"},
      {"signed_operands",
       {"1", "2147483648"},
       "invalid value '2147483648' for '<YEAR>': number too large to fit in target type"},
      {"signed_operands",
       {"--", "1", "-2147483649"},
       "invalid value '-2147483649' for '<YEAR>': number too small to fit in target type"},
      {"signed_operands", {"1", "-5"}, with_tip("unexpected argument '-5' found", "-5")},
  });
}

// A declared digit is an option letter like any other, so "-3" sets a flag and "-12" is the
// cluster of 1 and 2, not the number twelve. A digit that isn't declared, as in "-4", is an
// unknown option. In "-i5" the digit is the value of i.
TEST(CliParse, DigitAndPlusShortNames) {
  // "+" works as a letter only behind a dash: "-+5" and "-s+5" give 5 to from, while a bare "+5"
  // is an operand and keeps its sign. "-n-1" does hand over "-1", since it is joined, and then
  // fails in the conversion, so the error is an invalid value and not a missing one.
  run_cases({
      {"digit_short_names", {"-3", "img"}, "ok 1=false 2=false 3=true i=- device=img blocks=-"},
      {"digit_short_names", {"-12", "img", "100"}, "ok 1=true 2=true 3=false i=- device=img blocks=100"},
      {"digit_short_names", {"img", "-i5"}, "ok 1=false 2=false 3=false i=5 device=img blocks=-"},
      {"digit_short_names", {"img", "-4"}, with_tip("unexpected argument '-4' found", "-4")},
      {"signed_operands", {"-3"}, "ok 3=true y=false month=- year=-"},
      {"signed_operands", {"-3y"}, "ok 3=true y=true month=- year=-"},
      {"plus_short_name", {"-+5"}, "ok s=false n=- from=5 files=[]"},
      {"plus_short_name", {"-+", "5"}, "ok s=false n=- from=5 files=[]"},
      {"plus_short_name", {"-s+5", "f"}, "ok s=true n=- from=5 files=[\"f\"]"},
      {"plus_short_name", {"--from=5"}, "ok s=false n=- from=5 files=[]"},
      {"plus_short_name", {"+5"}, "ok s=false n=- from=- files=[\"+5\"]"},
      {"plus_short_name",
       {"-n-1"},
       "invalid value '-1' for '--lines <LINES>': invalid digit found in string"},
  });
}

// A flag or a single value may be given once, and its short and long spellings share one count:
// "--color=x -Ly" is a repeat, and so is "-aa" within one argument. The message names the option
// by its long form, with the placeholder if it takes a value, whichever spelling was typed. An
// option without a long name appears as "-n <PRIORITY>".
TEST(CliParse, GivenTwice) {
  // In "-L x -L" the second -L has no value, and that is reported ahead of the repeat. List
  // options may be repeated and keep the order given, so "-p 1 -p 2" gives [1, 2], and other
  // options may come between. List operands gather the same way.
  run_cases({
      {"required_operand_list", {"-a", "-a", "d"}, "the argument '--all' cannot be used multiple times"},
      {"required_operand_list", {"-aa", "d"}, "the argument '--all' cannot be used multiple times"},
      {"required_operand_list", {"--all", "d", "-a"}, "the argument '--all' cannot be used multiple times"},
      {"value_with_default",
       {"-L", "x", "-L", "y"},
       "the argument '--color <COLOR>' cannot be used multiple times"},
      {"value_with_default",
       {"--color=x", "-Ly"},
       "the argument '--color <COLOR>' cannot be used multiple times"},
      {"value_with_default",
       {"-L", "x", "-L"},
       "a value is required for '--color <COLOR>' but none was supplied"},
      {"negative_value_and_lists",
       {"-n", "1", "-n", "2"},
       "the argument '-n <PRIORITY>' cannot be used multiple times"},
      {"negative_value_and_lists",
       {"-n", "1", "-p", "1", "-p", "2", "-u", "root", "-g3"},
       "ok n=1 p=[1, 2] g=[3] u=[\"root\"]"},
      {"required_operand_list", {"a", "b", "c"}, "ok a=false n=false devices=[\"a\", \"b\", \"c\"]"},
  });
}

// Missing arguments are looked for after the command line has been read, so "--help" still gives
// the help although the device is missing. "-f" alone doesn't excuse the missing device either.
TEST(CliParse, Required) {
  // Each missing argument is listed in its usage form: a long name with its placeholder, "-n
  // <PRIORITY>" where there is just a letter, and "<DEVICES>..." for a list, which needs at least
  // one entry. What was given drops out of the message, so "-I in" leaves the --log-timing line
  // alone. The last field of the successful row, d=1, is not on the command line and comes from
  // the table's default.
  run_cases({
      {"required_operand", {}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"required_operand", {"-f"}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"required_operand", {"--help"}, "help"},
      {"required_operand", {"-h"}, "help"},
      {"required_values_and_float",
       {},
       "the following required arguments were not provided:\n  --log-timing <TIMING>\n  --log-in <LOG_IN>"},
      {"required_values_and_float",
       {"-I", "in"},
       "the following required arguments were not provided:\n  --log-timing <TIMING>"},
      {"required_values_and_float", {"-T", "t", "-I", "in"}, "ok T=t I=in d=1"},
      {"negative_value_and_lists",
       {"-p", "1"},
       "the following required arguments were not provided:\n  -n <PRIORITY>"},
      {"required_operand_list",
       {"-a"},
       "the following required arguments were not provided:\n  <DEVICES>..."},
      {"choice_operand", {"report"}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"character_value", {}, "the following required arguments were not provided:\n  <STRING>"},
  });
}

// Bad bytes are refused in option values, operands and trailing commands alike, even when the
// target is a number: "\xff" as a partition gives this error and not the one about digits. In an
// unknown option the bad byte doesn't change the error, which stays "unexpected argument" and
// shows the byte as the replacement character ef bf bd.
TEST(CliParse, Utf8) {
  // The message names no argument, so one text serves all these rows.
  const std::string invalid = "invalid UTF-8 was detected in one or more arguments";
  // The byte ff can't occur in UTF-8, and c3 at the end of "a\xc3" starts a two-byte character
  // that never finishes. Arguments are judged from left to right: with "--help" first the bad one
  // after it isn't reached, and in the other order it is the error. In "-aé" the unknown letter is
  // reported as the whole character, not as its first byte.
  run_cases({
      {"clustered_flags_and_value", {"-n", "\xff"}, invalid},
      {"clustered_flags_and_value", {"-n\xff"}, invalid},
      {"clustered_flags_and_value", {"--nr=a\xc3"}, invalid},
      {"clustered_flags_and_value", {"\xff"}, invalid},
      {"trailing_command", {"ls", "\xff"}, invalid},
      {"number_operands", {"d", "\xff", "1", "1"}, invalid},
      {"clustered_flags_and_value", {"--help", "\xff"}, "help"},
      {"clustered_flags_and_value", {"\xff", "--help"}, invalid},
      {"clustered_flags_and_value",
       {"--\xff"},
       with_tip("unexpected argument '--\xef\xbf\xbd' found", "--\xef\xbf\xbd")},
      {"clustered_flags_and_value",
       {"-\xff"},
       with_tip("unexpected argument '-\xef\xbf\xbd' found", "-\xef\xbf\xbd")},
      {"clustered_flags_and_value", {"-é"}, with_tip("unexpected argument '-é' found", "-é")},
      {"clustered_flags_and_value", {"-aé"}, "unexpected argument '-é' found"},
      {"clustered_flags_and_value", {"ü"}, "ok a=false d=false u=false v=false nr=- device=ü"},
  });
}

// The first argument that settles the outcome wins: "--bogus --help" is an error, while "--help
// --bogus" gives the help. Long names must match in full and in case, so neither "--n" nor "--NR"
// stands for "--nr". "--version" and "-V" are unknown unless the table declares them. For
// "--bogus=1" the error names the option alone, but the tip repeats the argument as typed. A flag
// refuses any value, even the empty one in "--verbose=".
TEST(CliParse, HelpAndUnknownOptions) {
  // In program_owns_h the letter h takes a host, so "-ph x" sets p and gives "x" to the host, and
  // a bare "-h" lacks its value. In trailing_command the first operand ends the options: after
  // "ls", both "-d" and "--help" belong to the command, and a second d isn't a repeat. In
  // options_among_operands the options go on, so "-f" after "ls" is read as a flag and "-l" is an
  // error unless "--" came before.
  run_cases({
      {"clustered_flags_and_value", {"-h"}, "help"},
      {"clustered_flags_and_value", {"--help"}, "help"},
      {"clustered_flags_and_value", {"-vh"}, "help"},
      {"clustered_flags_and_value", {"--help=x"}, "help"},
      {"clustered_flags_and_value", {"/dev/x", "-a", "--help", "--bogus"}, "help"},
      {"clustered_flags_and_value",
       {"--bogus", "--help"},
       with_tip("unexpected argument '--bogus' found", "--bogus")},
      {"clustered_flags_and_value",
       {"--bogus=1"},
       with_tip("unexpected argument '--bogus' found", "--bogus=1")},
      {"clustered_flags_and_value",
       {"--", "--help"},
       "ok a=false d=false u=false v=false nr=- device=--help"},
      {"clustered_flags_and_value",
       {"--version"},
       with_tip("unexpected argument '--version' found", "--version")},
      {"clustered_flags_and_value", {"-V"}, with_tip("unexpected argument '-V' found", "-V")},
      {"clustered_flags_and_value", {"-aV"}, "unexpected argument '-V' found"},
      {"clustered_flags_and_value", {"--n", "2"}, with_tip("unexpected argument '--n' found", "--n")},
      {"clustered_flags_and_value", {"--NR=2"}, with_tip("unexpected argument '--NR' found", "--NR=2")},
      {"clustered_flags_and_value",
       {"--verbose=1"},
       "unexpected value '1' for '--verbose' found; no more values expected"},
      {"clustered_flags_and_value",
       {"--verbose="},
       "unexpected value '' for '--verbose' found; no more values expected"},
      {"clustered_flags_and_value",
       {"-v=1"},
       "unexpected value '1' for '--verbose' found; no more values expected"},
      {"program_owns_capital_v", {"-V", "/dev/x"}, "ok l=false V=true device=/dev/x"},
      {"program_owns_capital_v", {"--verify"}, "ok l=false V=true device=-"},
      {"flag_only", {"--version"}, "unexpected argument '--version' found"},
      {"flag_only", {"-V"}, "unexpected argument '-V' found"},
      {"program_owns_h", {"-h", "host", "-p", "user"}, "ok p=true host=host user=user"},
      {"program_owns_h", {"-hhost"}, "ok p=false host=host user=-"},
      {"program_owns_h", {"--help"}, "help"},
      {"program_owns_h", {"-ph", "x"}, "ok p=true host=x user=-"},
      {"program_owns_h", {"-h"}, "a value is required for '-h <HOST>' but none was supplied"},
      {"program_owns_h", {"--host", "x"}, with_tip("unexpected argument '--host' found", "--host")},
      {"trailing_command", {"ls", "-l"}, "ok reuid=- d=false command=[\"ls\", \"-l\"]"},
      {"trailing_command",
       {"-d", "ls", "-d", "--help"},
       "ok reuid=- d=true command=[\"ls\", \"-d\", \"--help\"]"},
      {"trailing_command", {"--reuid", "0", "--", "-x"}, "ok reuid=0 d=false command=[\"-x\"]"},
      {"trailing_command", {"-x"}, with_tip("unexpected argument '-x' found", "-x")},
      {"options_among_operands", {"5", "ls", "-l"}, with_tip("unexpected argument '-l' found", "-l")},
      {"options_among_operands", {"5", "ls", "-f"}, "ok f=true p=- args=[\"5\", \"ls\"]"},
      {"options_among_operands", {"--", "5", "ls", "-l"}, "ok f=false p=- args=[\"5\", \"ls\", \"-l\"]"},
  });
}

// login declares -h as an option and chfn-like tables likewise: "-h" is that
// option there, and help comes only from "--help".
TEST(CliParse, HelpLetterBelongsToProgram) {
  std::optional<std::string> home_phone;
  // Passing false is what makes the next line legal: a table that declares 'h' while it is still
  // the help letter ends the program, as the death test below checks.
  Parser p("chfn", "Change your finger information", false);
  p.value(home_phone, {.id = "home_phone", .short_name = 'h', .help = "Home phone"});
  // The empty string is an argument of its own, so the option does get a value. The optional must
  // then hold "" and not stay empty.
  const std::vector<const char*> argv{"chfn", "-h", ""};
  ASSERT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(3, argv.data())));
  EXPECT_EQ(home_phone, "");
  // The long and the short spelling together make two uses of one option. The same parser runs
  // again here, with the result of the first run still in home_phone.
  const std::vector<const char*> argv2{"chfn", "--home-phone=1", "-h", "2"};
  const auto o = p.try_parse(4, argv2.data());
  ASSERT_TRUE(std::holds_alternative<fenko::cli::UsageError>(o));
  // The second use was typed as "-h", yet the message shows the long name, built from the id
  // home_phone with a hyphen, and the placeholder, which keeps the underscore.
  EXPECT_EQ(std::get<fenko::cli::UsageError>(o).text,
            "error: the argument '--home-phone <HOME_PHONE>' cannot be used multiple times\n\n"
            "Usage: chfn [OPTIONS]\n\nFor more information, try '--help'.\n");
}

// The same parser may be run again; counts start afresh.
TEST(CliParse, RunsAgain) {
  bool all = false;
  Parser p("lsmem", "List the ranges of available memory");
  p.flag(all, {.id = "all", .short_name = 'a', .help = "All"});
  // The first entry is the program name and is not parsed, so its text doesn't matter here.
  const std::vector<const char*> argv{"flag_only", "-a"};
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(2, argv.data())));
  // If the count of the first run were kept, this "-a" would be the second one and fail as given
  // multiple times.
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(2, argv.data())));
  EXPECT_TRUE(all);
}

// Mistakes in a table end the program at once.
TEST(CliTableDeathTest, BadTables) {
  // The mistake sits in a function so that nothing is built before EXPECT_DEATH calls it.
  struct Bad {
    std::string name;
    std::function<void()> build;
  };
  // Every parser here is named "x", so one expected message prefix fits all the rows. All but the
  // last must end the program without try_parse being called.
  const std::vector<Bad> bad = {
      {"short name twice",
       [] {
         bool a = false, b = false;
         Parser p("x", "x");
         // The long names from the ids, "a" and "b", differ, so the letter is the single clash.
         p.flag(a, {.id = "a", .short_name = 'a'}).flag(b, {.id = "b", .short_name = 'a'});
       }},
      {"long name twice",
       [] {
         bool a = false, b = false;
         Parser p("x", "x");
         // The first long name comes from the id and the second is set outright; a clash between
         // the two kinds has to be found as well.
         p.flag(a, {.id = "all", .short_name = 'a'}).flag(b, {.id = "b", .long_name = "all"});
       }},
      {"-h taken while it is the help letter",
       [] {
         bool h = false;
         Parser p("x", "x");
         // The constructor's third argument is left out, which keeps "-h" for the help.
         p.flag(h, {.id = "human", .short_name = 'h'});
       }},
      {"plain value without default",
       [] {
         std::uint64_t v = 0;
         Parser p("x", "x");
         // A plain number can't show that it was never given, so it has to be required or have a
         // default; otherwise it should be an optional.
         p.value(v, {.id = "size", .short_name = 's'});
       }},
      {"operand after a list",
       [] {
         std::vector<std::string> files;
         std::optional<std::string> last;
         Parser p("x", "x");
         // A list takes all the operands that are left, so nothing would remain for one declared
         // after it.
         p.operands(files, {.id = "files"}).operand(last, {.id = "last"});
       }},
      {"default that does not parse",
       [] {
         std::uint64_t v = 0;
         Parser p("x", "x");
         p.value(v, {.id = "size", .short_name = 's', .default_text = "big"});
         // Only the program name is passed, so the size isn't given and its default "big" is
         // needed, which is no number.
         const char* argv[] = {"x"};
         (void)p.try_parse(1, argv);
       }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // The function runs in a child process, so the program's end there doesn't stop the loop. The
    // pattern covers just the start of the message: a row would also pass if its table were
    // refused for a different mistake.
    EXPECT_DEATH(b.build(), "option table of x: ");
  }
}

}  // namespace
