// The texts: help layout and the usage-error block.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli_tables.hpp"

namespace {

using namespace fenko::cli_test;

// The whole usage-error block, and the name it shows for the program.
TEST(CliHelp, UsageErrorBlockAndProgramName) {
  // The usage line is kept whole in each case, because it is the one part of the expected block
  // that changes with argv[0].
  struct NameCase {
    std::vector<const char*> argv;
    std::string usage;
  };
  // The shown name is what follows the last slash of argv[0]. When nothing is left, as with "" or
  // "/some/dir/", the table's own name "addpart" is used. A byte that isn't valid UTF-8 shows as
  // the replacement character, whose encoding is ef bf bd.
  const std::vector<NameCase> cases = {
      {{"/usr/local/bin/qzaddpart", "-x"}, "Usage: qzaddpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"custom-name", "-x"}, "Usage: custom-name <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"", "-x"}, "Usage: addpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"/some/dir/", "-x"}, "Usage: addpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"dir/n\xffme", "-x"}, "Usage: n\xef\xbf\xbdme <DEVICE> <PARTITION> <START> <LENGTH>"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    // The parser writes its results into variables bound to it, so they are declared before it and
    // outlive it. A new set and a new parser for each case keep one run from affecting the next.
    std::string device;
    std::uint32_t partition = 0;
    std::uint64_t start = 0, length = 0;
    Parser p("addpart", "Tell the kernel about the existence of a partition");
    p.operand(device, {.id = "device", .help = "Device", .required = true})
        .operand(partition, {.id = "partition", .help = "Partition number", .required = true})
        .operand(start, {.id = "start", .help = "Start sector", .required = true})
        .operand(length, {.id = "length", .help = "Length in sectors", .required = true});
    // Nothing has been parsed yet, so this is the name given to the constructor and owes nothing
    // to argv[0].
    EXPECT_EQ(p.command_name(), "addpart");
    // The vector holds no closing null pointer, so the count alone marks the end of the arguments.
    const auto o = p.try_parse(static_cast<int>(c.argv.size()), c.argv.data());
    // std::get throws when the variant holds something else, so a wrong outcome has to end the
    // test here.
    ASSERT_TRUE(std::holds_alternative<fenko::cli::UsageError>(o));
    // All four required operands are missing as well, but the unknown option is what gets
    // reported. The tip appears because the table takes operands, so "-x" could be meant as one.
    EXPECT_EQ(std::get<fenko::cli::UsageError>(o).text,
              "error: unexpected argument '-x' found\n\n"
              "  tip: to pass '-x' as a value, use '-- -x'\n\n" +
                  c.usage + "\n\nFor more information, try '--help'.\n");
  }
  // No argument vector at all: the command name stands in.
  bool all = false;
  Parser p("lsmem", "List the ranges of available memory");
  p.flag(all, {.id = "all", .short_name = 'a', .help = "All"});
  // This succeeds because the table has no required argument; with a count of zero the null vector
  // has nothing to read.
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(0, nullptr)));
}

// Each golden builds a table in its own lambda, renders the help without parsing any arguments,
// and compares the whole text, so spacing, order and line ends all count. Changing the layout code
// means changing the expected texts along with it.
TEST(CliHelp, Goldens) {
  enum class Zone { report, reset, open, close, finish };
  // The lambda returns a finished string, so the parser and the variables bound to it can die when
  // it returns.
  struct Golden {
    std::string name;
    std::function<std::string()> render;
    std::string expected;
  };
  const std::vector<Golden> goldens = {
      {"choice operand, a default, a value without one",
       [] {
         // The choice table maps words to these enumerators. Its words, in table order, also make
         // up the "[possible values: ...]" part, which is added after a help text that already
         // lists them.
         Zone command{};
         std::string device;
         // A plain variable has no way to say "not given", so it comes with a default, shown as
         // "[default: 0]". The optional count below needs none, and its row shows none.
         std::uint64_t offset = 0;
         std::optional<std::uint64_t> count;
         bool verbose = false;
         Parser p("blkzone", "Run zone command on a device");
         p.choice(
              command,
              {.id = "command", .help = "Zone command: report, reset, open, close, finish", .required = true},
              {{"report", Zone::report},
               {"reset", Zone::reset},
               {"open", Zone::open},
               {"close", Zone::close},
               {"finish", Zone::finish}})
             .operand(device, {.id = "device", .help = "Block device", .required = true})
             .value(offset,
                    {.id = "offset", .short_name = 'o', .help = "Start zone LBA", .default_text = "0"})
             .value(count, {.id = "count", .short_name = 'c', .help = "Maximum number of zones"})
             .flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"});
         // The name passed here is the one on the usage line. Required operands stand there in
         // angle brackets, in the order of declaration, while options are folded into "[OPTIONS]".
         return p.help_text("blkzone");
       },
       "Run zone command on a device\n"
       "\n"
       "Usage: blkzone [OPTIONS] <COMMAND> <DEVICE>\n"
       "\n"
       "Arguments:\n"
       "  <COMMAND>  Zone command: report, reset, open, close, finish [possible values: report, reset, open, "
       "close, "
       "finish]\n"
       "  <DEVICE>   Block device\n"
       "\n"
       "Options:\n"
       "  -o, --offset <OFFSET>  Start zone LBA [default: 0]\n"
       "  -c, --count <COUNT>    Maximum number of zones\n"
       "  -v, --verbose          Verbose output\n"
       "  -h, --help             Print help\n"},
      {"the help letter taken by the program",
       [] {
         bool preserve = false, force = false;
         // An optional operand is shown in square brackets, as [USERNAME].
         std::optional<std::string> host, username;
         // The last argument, false, gives up "-h" as the help letter so that the table can use it
         // for the host. The help row then has "--help" alone, set in by four more spaces where
         // "-h, " would stand.
         Parser p("login", "Begin session on the system", false);
         // Without kNone the long name would come from the id and the row would read "-p,
         // --preserve".
         p.flag(preserve,
                {.id = "preserve", .short_name = 'p', .long_name = kNone, .help = "Don't reset environment"})
             .flag(force, {.id = "force",
                           .short_name = 'f',
                           .long_name = kNone,
                           .help = "Skip password check (trusted callers only)"})
             .value(
                 host,
                 {.id = "host", .short_name = 'h', .long_name = kNone, .help = "Hostname for remote login"})
             .operand(username, {.id = "username", .help = "Username"});
         return p.help_text("login");
       },
       "Begin session on the system\n"
       "\n"
       "Usage: login [OPTIONS] [USERNAME]\n"
       "\n"
       "Arguments:\n"
       "  [USERNAME]  Username\n"
       "\n"
       "Options:\n"
       "  -p          Don't reset environment\n"
       "  -f          Skip password check (trusted callers only)\n"
       "  -h <HOST>   Hostname for remote login\n"
       "      --help  Print help\n"},
      {"a required negative value and value lists",
       [] {
         std::int32_t priority = 0;
         // In the help a list option looks like a single value: "-p <PIDS>" has no dots to say
         // that it may be repeated.
         std::vector<std::int32_t> pids, pgrps;
         std::vector<std::string> users;
         Parser p("renice", "Alter priority of running processes");
         // A required option is written out after "[OPTIONS]" on the usage line. As it has no long
         // name, it appears there as "-n <PRIORITY>". That it takes negative values leaves no
         // trace in the help.
         p.value(priority, {.id = "priority",
                            .short_name = 'n',
                            .long_name = kNone,
                            .help = "Priority value",
                            .required = true,
                            .negative_value = true})
             .values(pids, {.id = "pids", .short_name = 'p', .long_name = kNone, .help = "Process IDs"})
             .values(pgrps,
                     {.id = "pgrps", .short_name = 'g', .long_name = kNone, .help = "Process group IDs"})
             .values(users, {.id = "users", .short_name = 'u', .long_name = kNone, .help = "User names"});
         return p.help_text("renice");
       },
       "Alter priority of running processes\n"
       "\n"
       "Usage: renice [OPTIONS] -n <PRIORITY>\n"
       "\n"
       "Options:\n"
       "  -n <PRIORITY>  Priority value\n"
       "  -p <PIDS>      Process IDs\n"
       "  -g <PGRPS>     Process group IDs\n"
       "  -u <USERS>     User names\n"
       "  -h, --help     Print help\n"},
      {"required operands only",
       [] {
         std::string device;
         std::uint32_t partition = 0;
         std::uint64_t start = 0, length = 0;
         // With no options of its own, the table gets no "[OPTIONS]" on the usage line, yet the
         // Options section is still printed for the built-in help row.
         Parser p("addpart", "Tell the kernel about the existence of a partition");
         p.operand(device, {.id = "device", .help = "Device (e.g. /dev/sda)", .required = true})
             .operand(partition, {.id = "partition", .help = "Partition number", .required = true})
             .operand(start, {.id = "start", .help = "Start sector", .required = true})
             .operand(length, {.id = "length", .help = "Length in sectors", .required = true});
         return p.help_text("addpart");
       },
       "Tell the kernel about the existence of a partition\n"
       "\n"
       "Usage: addpart <DEVICE> <PARTITION> <START> <LENGTH>\n"
       "\n"
       "Arguments:\n"
       "  <DEVICE>     Device (e.g. /dev/sda)\n"
       "  <PARTITION>  Partition number\n"
       "  <START>      Start sector\n"
       "  <LENGTH>     Length in sectors\n"
       "\n"
       "Options:\n"
       "  -h, --help  Print help\n"},
      {"long-only options and a trailing command",
       [] {
         // These options have no letter, so their rows are set in by the width of "-d, " and the
         // long names line up. The placeholder is the id in capitals, as in <REUID>.
         std::optional<std::uint32_t> reuid, regid;
         std::optional<std::string> groups;
         bool no_new_privs = false, dump = false;
         // A list operand has dots after its bracket, and square brackets here because it isn't
         // required. Being a trailing one changes nothing in the text.
         std::vector<std::string> command;
         Parser p("setpriv", "Run a program with different Linux privilege settings");
         p.value(reuid, {.id = "reuid", .help = "Set real and effective UID"})
             .value(regid, {.id = "regid", .help = "Set real and effective GID"})
             .value(groups,
                    {.id = "groups", .help = "Comma-separated list of supplementary group IDs to set"})
             .flag(no_new_privs, {.id = "no_new_privs",
                                  .help = "Set PR_SET_NO_NEW_PRIVS so no privilege escalation is possible"})
             .flag(dump,
                   {.id = "dump", .short_name = 'd', .help = "Dump current privilege information and exit"})
             .operands(command, {.id = "command", .help = "Program and its arguments", .trailing = true});
         return p.help_text("setpriv");
       },
       "Run a program with different Linux privilege settings\n"
       "\n"
       "Usage: setpriv [OPTIONS] [COMMAND]...\n"
       "\n"
       "Arguments:\n"
       "  [COMMAND]...  Program and its arguments\n"
       "\n"
       "Options:\n"
       "      --reuid <REUID>    Set real and effective UID\n"
       "      --regid <REGID>    Set real and effective GID\n"
       "      --groups <GROUPS>  Comma-separated list of supplementary group IDs to set\n"
       "      --no-new-privs     Set PR_SET_NO_NEW_PRIVS so no privilege escalation is possible\n"
       "  -d, --dump             Dump current privilege information and exit\n"
       "  -h, --help             Print help\n"},
      {"required options, a float default, an empty help text",
       [] {
         std::string timing, log_in;
         // The default is shown as the text in the table, "1.0", not as a number printed again.
         // With an empty help text it starts right at the help column, and the --log-in row, which
         // has neither, must end without trailing spaces.
         double divisor = 0;
         Parser p("scriptlive", "Re-run a session typescript");
         // A long name of its own replaces the one from the id, but the placeholder still follows
         // the id: "--log-timing <TIMING>". Both required options are named on the usage line, in
         // the order of declaration and by their long names.
         p.value(timing, {.id = "timing",
                          .short_name = 'T',
                          .long_name = "log-timing",
                          .help = "Timing file",
                          .required = true})
             .value(log_in, {.id = "log_in", .short_name = 'I', .help = "", .required = true})
             .value(divisor, {.id = "divisor", .short_name = 'd', .help = "", .default_text = "1.0"});
         return p.help_text("scriptlive");
       },
       "Re-run a session typescript\n"
       "\n"
       "Usage: scriptlive [OPTIONS] --log-timing <TIMING> --log-in <LOG_IN>\n"
       "\n"
       "Options:\n"
       "  -T, --log-timing <TIMING>  Timing file\n"
       "  -I, --log-in <LOG_IN>\n"
       "  -d, --divisor <DIVISOR>    [default: 1.0]\n"
       "  -h, --help                 Print help\n"},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    // Rendering happens inside the trace, so a mismatch is reported with the golden's name.
    EXPECT_EQ(g.render(), g.expected);
  }
}

// In colour, headings, option names and the program name are bold, headings
// also underlined; a usage error's values are yellow, "error:" bold red and
// the tip green. Without colour the same texts have no escape at all.
TEST(CliHelp, Colour) {
  bool all = false;
  std::optional<std::string> device;
  Parser p("lsmem", "List the ranges of available memory");
  p.flag(all, {.id = "all", .short_name = 'a', .help = "All"})
      .operand(device, {.id = "device", .help = "Device"});
  // Bold and underline are switched on one after the other for a heading, and a single reset ends
  // both.
  const std::string bold = "\x1b[1m", heading = "\x1b[1m\x1b[4m", reset = "\x1b[0m";
  // Shared by the help text and the coloured error, which must show the same usage line. The
  // operand [DEVICE] stays plain.
  const std::string usage = heading + "Usage:" + reset + " " + bold + "lsmem" + reset + " " + bold +
                            "[OPTIONS]" + reset + " [DEVICE]";
  // The colour choice is an argument to the parse call, so one parser serves all the cases.
  struct ColourCase {
    std::vector<const char*> argv;
    bool colour;
    std::string text;
  };
  // Padding has to be measured without the escapes: "-a, --all" has 9 visible characters and gets
  // 3 spaces, "-h, --help" has 10 and gets 2, so both help texts start in the same column. The
  // spaces come after the reset.
  const std::vector<ColourCase> cases = {
      {{"lsmem", "--help"},
       true,
       "List the ranges of available memory\n\n" + usage + "\n\n" + heading + "Arguments:" + reset +
           "\n  [DEVICE]  Device\n\n" + heading + "Options:" + reset + "\n  " + bold + "-a, --all" + reset +
           "   All\n  " + bold + "-h, --help" + reset + "  Print help\n"},
      {{"lsmem", "-x"},
       true,
       "\x1b[1m\x1b[31merror:" + reset + " unexpected argument '\x1b[33m-x" + reset +
           "' found\n\n  \x1b[32mtip:" + reset + " to pass '\x1b[33m-x" + reset +
           "' as a value, use '\x1b[32m-- -x" + reset + "'\n\n" + usage + "\n\nFor more information, try '" +
           bold + "--help" + reset + "'.\n"},
      {{"lsmem", "-x"},
       false,
       "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n\n"
       "Usage: lsmem [OPTIONS] [DEVICE]\n\nFor more information, try '--help'.\n"},
  };
  for (const ColourCase& c : cases) {
    // Two cases pass the same "-x", so the trace adds the colour to tell them apart.
    SCOPED_TRACE(std::string(c.argv[1]) + (c.colour ? " in colour" : ""));
    const auto o = p.try_parse(static_cast<int>(c.argv.size()), c.argv.data(), c.colour);
    // Help and errors are separate alternatives that both carry a text. A plain success has none,
    // so it counts as a failure here.
    if (const auto* help = std::get_if<fenko::cli::Help>(&o))
      EXPECT_EQ(help->text, c.text);
    else if (const auto* error = std::get_if<fenko::cli::UsageError>(&o))
      EXPECT_EQ(error->text, c.text);
    else
      ADD_FAILURE() << "parsed";
  }
}

}  // namespace
