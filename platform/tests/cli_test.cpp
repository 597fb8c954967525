// The option handling: parsing over tables shaped like the programs', value
// grammars, usage-error texts, help layout and the colour decision.
#include "fenko/cli.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using fenko::cli::kNone;
using fenko::cli::Parser;

// Prints an absent optional as "-" and an engaged one through fmt. An engaged empty string prints
// as nothing, so "device=" and "device=-" in the expected texts are different results: the first
// had an empty word, the second had no word.
template <class T>
std::string opt(const std::optional<T>& v) {
  return v ? fmt::format("{}", *v) : "-";
}

// Shows a character by its code point in hex, padded to at least four digits: ':' is 0x3A and
// prints as U+003A. The cast gives fmt a plain integer to format.
std::string chr(char32_t c) {
  return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
}

// Runs the parser over "prog" + args. The result is "help", "ok " followed by
// the fields, or the error message: the text between "error: " and the usage
// line (the common tail is checked here).
std::string outcome(Parser& p, const std::vector<std::string>& args,
                    const std::function<std::string()>& fields) {
  // The vector holds pointers into the strings of args and copies nothing, so args must outlive
  // the parse. Each word reaches the parser as a C string with its bytes unchanged, which the
  // cases with broken UTF-8 rely on.
  std::vector<const char*> argv{"prog"};
  for (const auto& a : args) argv.push_back(a.c_str());
  // The parse writes into the variables that the caller's table bound to p, so fields must not be
  // called before this line. No null pointer ends the vector; its size is passed as the count.
  const fenko::cli::Outcome o = p.try_parse(static_cast<int>(argv.size()), argv.data());
  if (std::holds_alternative<fenko::cli::Help>(o)) {
    // The parser must have taken the program name from argv[0]: its help has to equal the text
    // rendered for "prog". This check runs here, so a case only has to expect the word "help".
    EXPECT_EQ(std::get<fenko::cli::Help>(o).text, p.help_text("prog"));
    return "help";
  }
  // Fields are read on success alone. After a help request or an error the caller's variables do
  // not enter the result.
  if (std::holds_alternative<fenko::cli::Ok>(o)) return "ok " + fields();
  // UsageError is what remains after the two tests above; std::get would throw
  // std::bad_variant_access for another alternative.
  const std::string& text = std::get<fenko::cli::UsageError>(o).text;
  EXPECT_TRUE(text.starts_with("error: ")) << text;
  const std::string tail = "\n\nFor more information, try '--help'.\n";
  EXPECT_TRUE(text.ends_with(tail)) << text;
  // Searches for the usage line itself and not for the first blank line, because a message may
  // hold a blank line of its own: the tip built by with_tip follows one.
  const std::size_t usage = text.find("\n\nUsage: prog");
  EXPECT_NE(usage, std::string::npos) << text;
  // The text has to be plain: an escape character would mean that colour codes got into the
  // returned message.
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  // The EXPECT checks above do not stop the function, so a text without a usage line, or one
  // shorter than the prefix, still gets here. Returning it whole makes the caller's comparison
  // fail with the full text on show and keeps substr from throwing on a start past the end.
  if (usage == std::string::npos || text.size() < 7) return text;
  // "error: " is seven characters long. With the usage marker at index 10, as in "error: abc"
  // followed by the blank line, substr(7, 3) gives "abc".
  return text.substr(7, usage - 7);
}

using Shape = std::function<std::string(const std::vector<std::string>&)>;

// Tables shaped like the programs that use the unusual features.
const std::map<std::string, Shape>& shapes() {
  // Built on the first call and kept for the whole run. The functions in it capture nothing: each
  // call makes its own variables and its own Parser, so one case cannot leave values or counts
  // behind for the next.
  static const std::map<std::string, Shape> table = {
      {"partx",
       [](const std::vector<std::string>& args) {
         // These locals are the parser's targets. They are declared before it and live until
         // outcome has both parsed and formatted, an order that the other shapes keep too.
         bool add = false, del = false, update = false, verbose = false;
         std::optional<std::string> nr, device;
         Parser p("partx", "Tell the kernel about the presence and numbering of on-disk partitions");
         // No long name is given, so the id supplies it: the id "nr" answers to "--nr", and in
         // upper case it is the placeholder in messages.
         p.flag(add, {.id = "add", .short_name = 'a', .help = "Add partitions"})
             .flag(del, {.id = "delete", .short_name = 'd', .help = "Delete partitions"})
             .flag(update, {.id = "update", .short_name = 'u', .help = "Update partitions"})
             .flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose"})
             .value(
                 nr,
                 {.id = "nr", .short_name = 'n', .help = "Specify the range of partitions (e.g., \"1:3\")"})
             .operand(device, {.id = "device", .help = "Device"});
         // The lambda captures by reference, so it prints what the targets hold when outcome calls
         // it after the parse, not what they held when it was made.
         return outcome(p, args, [&] {
           return fmt::format("a={} d={} u={} v={} nr={} device={}", add, del, update, verbose, opt(nr),
                              opt(device));
         });
       }},
      {"cfdisk",
       [](const std::vector<std::string>& args) {
         bool zero = false;
         // A plain string cannot show that its option was absent, so the table gives a default
         // text. Without -L the parser stores "auto", and the result reads color=auto and not an
         // empty field.
         std::string color;
         std::optional<std::string> device;
         Parser p("cfdisk", "Display a partition table summary");
         p.flag(zero, {.id = "zero", .short_name = 'z', .help = "Start with zeroed table"})
             .value(color,
                    {.id = "color", .short_name = 'L', .help = "Colorize output", .default_text = "auto"})
             .operand(device, {.id = "device", .help = "Device"});
         return outcome(p, args,
                        [&] { return fmt::format("z={} color={} device={}", zero, color, opt(device)); });
       }},
      {"sfdisk",
       [](const std::vector<std::string>& args) {
         // The letter V goes to an ordinary flag here. The parser claims neither -V nor --version
         // for itself, as the lsmem and partx cases show by getting an error for them.
         bool list = false, verify = false;
         std::optional<std::string> device;
         Parser p("sfdisk", "Display or manipulate a disk partition table");
         p.flag(list, {.id = "list", .short_name = 'l', .help = "List partitions"})
             .flag(verify, {.id = "verify", .short_name = 'V', .help = "Verify partition table"})
             .operand(device, {.id = "device", .help = "Device"});
         return outcome(p, args,
                        [&] { return fmt::format("l={} V={} device={}", list, verify, opt(device)); });
       }},
      {"swapon",
       [](const std::vector<std::string>& args) {
         bool all = false;
         // A signed target without negative_value: the type can hold -1, but a separate word "-1"
         // is not taken as the value. It has to be attached, as in "-p-1" or "--priority=-1".
         std::optional<std::int32_t> priority;
         // Lists are printed by fmt's range support: strings come out quoted, as in ["x"], numbers
         // bare, as in [1, 2], and an empty list as [].
         std::vector<std::string> devices;
         Parser p("swapon", "Enable devices and files for paging and swapping");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "Enable all swaps from /etc/fstab"})
             .value(priority, {.id = "priority", .short_name = 'p', .help = "Specify the priority"})
             .operands(devices, {.id = "devices", .help = "Devices"});
         return outcome(p, args,
                        [&] { return fmt::format("a={} p={} devices={}", all, opt(priority), devices); });
       }},
      {"renice",
       [](const std::vector<std::string>& args) {
         // Being required, this plain target needs no default text: a parse that succeeds has
         // stored a value in it, and the initial 0 never shows up in an "ok" result.
         std::int32_t priority = 0;
         // Each use of -p or -g adds one element, so "-p 1 -p 2" gives [1, 2]. The option takes a
         // single word each time and does not swallow the words after it.
         std::vector<std::int32_t> pids, pgrps;
         std::vector<std::string> users;
         Parser p("renice", "Alter priority of running processes");
         // With kNone there is no long form at all, and messages call the option "-n <PRIORITY>".
         // The negative_value setting lets the separate word "-5" be its value; the three lists
         // below go without it and refuse such a word.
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
         return outcome(p, args,
                        [&] { return fmt::format("n={} p={} g={} u={}", priority, pids, pgrps, users); });
       }},
      {"blkzone",
       [](const std::vector<std::string>& args) {
         // Starts at -1, a number that the choice list does not contain. A result of command=0 for
         // "report" therefore shows that the parser stored it.
         int command = -1;
         std::string device;
         // Starts at 99 and not at the default, so o=0 in a result can only come from the parser
         // applying the default text "0".
         std::uint64_t offset = 99;
         std::optional<std::uint64_t> count;
         bool verbose = false;
         Parser p("blkzone", "Run zone command on a device");
         // The choice maps each accepted word to the number next to it, so "finish" gives 4. The
         // order of the pairs is also the order of the possible values in the error text.
         p.choice(command, {.id = "command", .help = "Zone command", .required = true},
                  {{"report", 0}, {"reset", 1}, {"open", 2}, {"close", 3}, {"finish", 4}})
             .operand(device, {.id = "device", .help = "Block device", .required = true})
             .value(offset,
                    {.id = "offset", .short_name = 'o', .help = "Start zone LBA", .default_text = "0"})
             .value(count, {.id = "count", .short_name = 'c', .help = "Maximum number of zones"})
             .flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"});
         return outcome(p, args, [&] {
           return fmt::format("command={} device={} o={} c={} v={}", command, device, offset, opt(count),
                              verbose);
         });
       }},
      {"setpriv",
       [](const std::vector<std::string>& args) {
         std::optional<std::uint32_t> reuid;
         bool dump = false;
         // With trailing set, the first operand ends option handling and the words after it go
         // into the list untouched. In "-d ls -d --help" the first -d sets the flag, while the
         // second one and --help belong to the command.
         std::vector<std::string> command;
         Parser p("setpriv", "Run a program with different Linux privilege settings");
         p.value(reuid, {.id = "reuid", .help = "Set real and effective UID"})
             .flag(dump,
                   {.id = "dump", .short_name = 'd', .help = "Dump current privilege information and exit"})
             .operands(command, {.id = "command", .help = "Program and its arguments", .trailing = true});
         return outcome(p, args,
                        [&] { return fmt::format("reuid={} d={} command={}", opt(reuid), dump, command); });
       }},
      {"chrt",
       [](const std::vector<std::string>& args) {
         bool fifo = false;
         std::optional<std::int32_t> pid;
         // The same kind of list as in setpriv but without trailing, so options are still
         // recognised after operands: "5 ls -f" sets the flag, and "5 ls -l" is an error unless
         // "--" comes first.
         std::vector<std::string> rest;
         Parser p("chrt", "Show or change the real-time scheduling attributes of a process");
         p.flag(fifo, {.id = "fifo", .short_name = 'f', .help = "Set policy to SCHED_FIFO"})
             .value(pid, {.id = "pid", .short_name = 'p', .help = "Operate on an existing PID"})
             .operands(rest, {.id = "args", .help = "Priority and command"});
         return outcome(p, args, [&] { return fmt::format("f={} p={} args={}", fifo, opt(pid), rest); });
       }},
      {"login",
       [](const std::vector<std::string>& args) {
         bool preserve = false;
         std::optional<std::string> host, username;
         // The third argument, false, takes the letter h away from help, which leaves it free for
         // the host option below. Help is then reached through --help.
         Parser p("login", "Begin session on the system", false);
         p.flag(preserve,
                {.id = "preserve", .short_name = 'p', .long_name = kNone, .help = "Don't reset environment"})
             .value(
                 host,
                 {.id = "host", .short_name = 'h', .long_name = kNone, .help = "Hostname for remote login"})
             .operand(username, {.id = "username", .help = "Username"});
         return outcome(p, args, [&] {
           return fmt::format("p={} host={} user={}", preserve, opt(host), opt(username));
         });
       }},
      {"mkfs.minix",
       [](const std::vector<std::string>& args) {
         // Digits serve as short names, so "-12" is two flags in one word and not the number minus
         // twelve.
         bool v1 = false, v2 = false, v3 = false;
         std::optional<std::uint32_t> inodes;
         std::string device;
         // An optional operand after a required one. It is filled by position, so the second word
         // is read as a number of blocks whether options stand before, between or after the two.
         std::optional<std::uint64_t> blocks;
         Parser p("mkfs.minix", "Make a Minix filesystem");
         p.flag(v1, {.id = "v1", .short_name = '1', .long_name = kNone, .help = "Version 1"})
             .flag(v2, {.id = "v2", .short_name = '2', .long_name = kNone, .help = "Version 2"})
             .flag(v3, {.id = "v3", .short_name = '3', .long_name = kNone, .help = "Version 3"})
             .value(inodes, {.id = "inodes", .short_name = 'i', .help = "Number of inodes"})
             .operand(device, {.id = "device", .help = "Device", .required = true})
             .operand(blocks, {.id = "blocks", .help = "Blocks"});
         return outcome(p, args, [&] {
           return fmt::format("1={} 2={} 3={} i={} device={} blocks={}", v1, v2, v3, opt(inodes), device,
                              opt(blocks));
         });
       }},
      {"more",
       [](const std::vector<std::string>& args) {
         bool squeeze = false;
         // The option named '+' is written "-+5" or "--from=5". A word that begins with a plus
         // sign has no dash and stays an operand, so "+5" lands in files.
         std::optional<std::uint64_t> lines, from;
         std::vector<std::string> files;
         Parser p("more", "A file perusal filter");
         p.flag(squeeze,
                {.id = "squeeze", .short_name = 's', .long_name = kNone, .help = "Squeeze blank lines"})
             .value(lines, {.id = "lines", .short_name = 'n', .help = "Lines per screen"})
             .value(from, {.id = "from", .short_name = '+', .help = "Start at line"})
             .operands(files, {.id = "files", .help = "Files"});
         return outcome(p, args, [&] {
           return fmt::format("s={} n={} from={} files={}", squeeze, opt(lines), opt(from), files);
         });
       }},
      {"look",
       [](const std::vector<std::string>& args) {
         // The target is a single code point, not a byte, so a character that UTF-8 writes in
         // several bytes fits. It is printed through chr to keep it readable in the result.
         std::optional<char32_t> termchar;
         std::string string;
         std::optional<std::string> file;
         Parser p("look", "Display lines beginning with a given string");
         p.value(termchar,
                 {.id = "termchar", .short_name = 't', .long_name = kNone, .help = "Termination char"})
             .operand(string, {.id = "string", .help = "String", .required = true})
             .operand(file, {.id = "file", .help = "File"});
         return outcome(p, args, [&] {
           return fmt::format("t={} string={} file={}", termchar ? chr(*termchar) : "-", string, opt(file));
         });
       }},
      {"scriptlive",
       [](const std::vector<std::string>& args) {
         std::string timing, log_in;
         // Starts at -7, so d=1 in a result shows that the default text "1.0" was parsed and
         // stored. fmt prints the double 1.0 as "1".
         double divisor = -7;
         Parser p("scriptlive", "Re-run a session typescript");
         // Here the long name differs from the id: the option is typed as --log-timing, while the
         // placeholder still comes from the id and reads <TIMING>.
         p.value(timing, {.id = "timing",
                          .short_name = 'T',
                          .long_name = "log-timing",
                          .help = "Timing file",
                          .required = true})
             .value(log_in, {.id = "log_in", .short_name = 'I', .help = "Input log", .required = true})
             .value(divisor, {.id = "divisor", .short_name = 'd', .help = "Speed up", .default_text = "1.0"});
         return outcome(p, args, [&] { return fmt::format("T={} I={} d={}", timing, log_in, divisor); });
       }},
      {"cal",
       [](const std::vector<std::string>& args) {
         // The flag and the last operand both carry the id "year". The table is accepted, and the
         // flag has no long name that could be derived from it.
         bool three = false, year_view = false;
         // Both operands are optional and filled from left to right, so a single word is always
         // the month; a year can be given only after a month.
         std::optional<std::uint32_t> month;
         std::optional<std::int32_t> year;
         Parser p("cal", "Display a calendar");
         p.flag(three, {.id = "three", .short_name = '3', .long_name = kNone, .help = "Three months"})
             .flag(year_view, {.id = "year", .short_name = 'y', .long_name = kNone, .help = "Whole year"})
             .operand(month, {.id = "month", .help = "Month"})
             .operand(year, {.id = "year", .help = "Year"});
         return outcome(p, args, [&] {
           return fmt::format("3={} y={} month={} year={}", three, year_view, opt(month), opt(year));
         });
       }},
      {"waitpid",
       [](const std::vector<std::string>& args) {
         bool verbose = false;
         // A list of numbers: each word is converted by itself, and one bad word fails the parse
         // with a message that names <PIDS>.
         std::vector<std::int32_t> pids;
         Parser p("waitpid", "Wait for arbitrary processes");
         p.flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Be more verbose"})
             .operands(pids, {.id = "pids", .help = "Process IDs"});
         return outcome(p, args, [&] { return fmt::format("v={} pids={}", verbose, pids); });
       }},
      {"mkswap",
       [](const std::vector<std::string>& args) {
         std::optional<std::string> label;
         bool force = false;
         std::string device;
         // The size is optional and comes after the required device. Options may follow both: "dev
         // 100 -L x" fills all three.
         std::optional<std::uint64_t> size;
         Parser p("mkswap", "Set up a Linux swap area");
         p.value(label, {.id = "label", .short_name = 'L', .help = "Label"})
             .flag(force, {.id = "force", .short_name = 'f', .help = "Force"})
             .operand(device, {.id = "device", .help = "Device", .required = true})
             .operand(size, {.id = "size", .help = "Size in KiB"});
         return outcome(p, args, [&] {
           return fmt::format("L={} f={} device={} size={}", opt(label), force, device, opt(size));
         });
       }},
      {"wipefs",
       [](const std::vector<std::string>& args) {
         bool all = false, no_act = false;
         // A required list needs at least one word. When it is empty, the error shows it as
         // "<DEVICES>..." with the dots that mark a list.
         std::vector<std::string> devices;
         Parser p("wipefs", "Wipe signatures from a device");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "Wipe all"})
             .flag(no_act, {.id = "no_act", .short_name = 'n', .help = "Do everything except the write"})
             .operands(devices, {.id = "devices", .help = "Devices", .required = true});
         return outcome(p, args, [&] { return fmt::format("a={} n={} devices={}", all, no_act, devices); });
       }},
      {"addpart",
       [](const std::vector<std::string>& args) {
         // Four required operands and no option of its own. Words are matched by position, and the
         // missing ones are reported in this order.
         std::string device;
         std::uint32_t partition = 0;
         std::uint64_t start = 0, length = 0;
         Parser p("addpart", "Tell the kernel about the existence of a partition");
         p.operand(device, {.id = "device", .help = "Device", .required = true})
             .operand(partition, {.id = "partition", .help = "Partition number", .required = true})
             .operand(start, {.id = "start", .help = "Start sector", .required = true})
             .operand(length, {.id = "length", .help = "Length in sectors", .required = true});
         return outcome(p, args,
                        [&] { return fmt::format("{} {} {} {}", device, partition, start, length); });
       }},
      {"lsmem",
       [](const std::vector<std::string>& args) {
         // This table has no operands, so no word could be passed after "--". Its unknown-option
         // errors therefore come without the tip.
         bool all = false;
         Parser p("lsmem", "List the ranges of available memory");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "List each individual memory block"});
         return outcome(p, args, [&] { return fmt::format("a={}", all); });
       }},
      {"mkfs",
       [](const std::vector<std::string>& args) {
         // The given long name "type" replaces the one derived from the id: "--type=" works and
         // "--fs-type" is an unknown option.
         std::string fs_type;
         std::string device;
         Parser p("mkfs", "Build a Linux filesystem");
         p.value(fs_type, {.id = "fs_type",
                           .short_name = 't',
                           .long_name = "type",
                           .help = "Filesystem type",
                           .default_text = "ext2"})
             .operand(device, {.id = "device", .help = "Device", .required = true});
         return outcome(p, args, [&] { return fmt::format("t={} device={}", fs_type, device); });
       }},
      {"eject",
       [](const std::vector<std::string>& args) {
         // The flag's id would give "--default-drive", but the table names it "default", and only
         // that form is accepted. There are no operands here either, so unknown options get no
         // tip.
         bool default_drive = false, toggle = false;
         Parser p("eject", "Eject removable media");
         p.flag(default_drive,
                {.id = "default_drive", .short_name = 'd', .long_name = "default", .help = "Default"})
             .flag(toggle, {.id = "toggle", .short_name = 'T', .long_name = "traytoggle", .help = "Toggle"});
         return outcome(p, args, [&] { return fmt::format("d={} T={}", default_drive, toggle); });
       }},
  };
  return table;
}

// One run of the parser. The shape is a key of shapes(), args leaves out the program name, and
// expected is the complete text that outcome returns, so every field of the table is checked in
// each successful case.
struct Case {
  std::string shape;
  std::vector<std::string> args;
  std::string expected;
};

// A failed comparison does not stop the loop, and the trace names the shape and its words. A shape
// missing from the table makes at() throw, which ends the whole test and skips the cases after it.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.shape, c.args));
    EXPECT_EQ(shapes().at(c.shape)(c.args), c.expected);
  }
}

// An unknown-option message with the tip that shows how to pass the word.
std::string with_tip(const std::string& message, const std::string& word) {
  // The message names just the option, while the tip repeats the whole word as typed: "--bogus=1"
  // is reported as '--bogus', yet the tip says '-- --bogus=1'. Cases that expect no tip are those
  // whose table has no operands and those where the bad letter follows another one in the same
  // word.
  return message + "\n\n  tip: to pass '" + word + "' as a value, use '-- " + word + "'";
}

// Covers the ways to attach a value. Text directly after a short name is its value, less one
// leading equals sign: "-n=2" gives "2" and "-n==2" gives "=2", printed as "nr==2". A letter that
// takes a value ends a group of letters, so in "-nh" the h is the value and not a request for
// help, and "-an4" sets the flag and then nr to 4.
TEST(CliParse, ValueForms) {
  // A value in the next word must not look like an option. "-z" and "--" are refused with the
  // message for a missing value, while a lone "-" and an empty word are accepted. An attached
  // value is free of this rule, so "--nr=-1" passes. An empty value still counts as given:
  // "--type=" replaces the default ext2 with an empty string.
  run_cases({
      {"partx", {"-n", "2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"partx", {"-n2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"partx", {"--nr", "2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"partx", {"--nr=2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"partx", {"-n=2"}, "ok a=false d=false u=false v=false nr=2 device=-"},
      {"partx", {"-n==2"}, "ok a=false d=false u=false v=false nr==2 device=-"},
      {"partx", {"--nr="}, "ok a=false d=false u=false v=false nr= device=-"},
      {"partx", {"--nr=-1"}, "ok a=false d=false u=false v=false nr=-1 device=-"},
      {"partx", {"--nr=a=b"}, "ok a=false d=false u=false v=false nr=a=b device=-"},
      {"partx", {"-n-1"}, "ok a=false d=false u=false v=false nr=-1 device=-"},
      {"partx", {"-an4", "/dev/sda"}, "ok a=true d=false u=false v=false nr=4 device=/dev/sda"},
      {"partx", {"-avd"}, "ok a=true d=true u=false v=true nr=- device=-"},
      {"partx", {"-nh"}, "ok a=false d=false u=false v=false nr=h device=-"},
      {"partx", {"/dev/sda", "-v"}, "ok a=false d=false u=false v=true nr=- device=/dev/sda"},
      {"cfdisk", {"-Lnever"}, "ok z=false color=never device=-"},
      {"cfdisk", {"-L", "never", "disk"}, "ok z=false color=never device=disk"},
      {"cfdisk", {"--color=never"}, "ok z=false color=never device=-"},
      {"cfdisk", {"-zL", "x"}, "ok z=true color=x device=-"},
      {"cfdisk", {}, "ok z=false color=auto device=-"},
      {"cfdisk", {"-L"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"cfdisk", {"--color"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"cfdisk", {"-L", "-z"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"cfdisk", {"-L", "--"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"cfdisk", {"-L", "-"}, "ok z=false color=- device=-"},
      {"cfdisk", {"-L", ""}, "ok z=false color= device=-"},
      {"eject", {"--default", "--traytoggle"}, "ok d=true T=true"},
      {"eject", {"-dT"}, "ok d=true T=true"},
      {"eject", {"--default-drive"}, "unexpected argument '--default-drive' found"},
      {"mkfs", {"-t", "minix", "img"}, "ok t=minix device=img"},
      {"mkfs", {"img", "--type="}, "ok t= device=img"},
      {"mkfs", {"img"}, "ok t=ext2 device=img"},
      {"mkfs", {"--fs-type", "x", "img"}, with_tip("unexpected argument '--fs-type' found", "--fs-type")},
  });
}

// A lone dash is an ordinary word, seen in addpart, where it is stored as the device. The first
// "--" ends the options and is dropped; a second one is an operand. After it, words such as "-x"
// and "--help" are plain operands, and one too many is reported without a tip.
TEST(CliParse, OperandsDashAndEmpty) {
  // Operands fill their places in declared order and are converted by the type of each place:
  // "+2048" gives 2048 and "010" gives decimal 10, not octal 8. Missing ones are all listed, one
  // to a line, so addpart without words names four. Options may stand after operands, as in "a -t
  // minix".
  run_cases({
      {"partx", {"-"}, "ok a=false d=false u=false v=false nr=- device=-"},
      {"partx", {""}, "ok a=false d=false u=false v=false nr=- device="},
      {"partx", {"--", "-x"}, "ok a=false d=false u=false v=false nr=- device=-x"},
      {"partx", {"--", "--"}, "ok a=false d=false u=false v=false nr=- device=--"},
      {"partx", {"--", "--help"}, "ok a=false d=false u=false v=false nr=- device=--help"},
      {"partx", {"a", "b"}, "unexpected argument 'b' found"},
      {"partx", {"a", "--", "-v"}, "unexpected argument '-v' found"},
      {"addpart", {"-", "1", "+2048", "010"}, "ok - 1 2048 10"},
      {"addpart",
       {"/dev/x", "-", "2", "3"},
       "invalid value '-' for '<PARTITION>': invalid digit found in string"},
      {"addpart", {"/dev/x", "1", "2", "3", "4"}, "unexpected argument '4' found"},
      {"addpart", {"/dev/x", "-1", "2", "3"}, with_tip("unexpected argument '-1' found", "-1")},
      {"addpart", {"/dev/x", "1", "2"}, "the following required arguments were not provided:\n  <LENGTH>"},
      {"addpart",
       {},
       "the following required arguments were not provided:\n  <DEVICE>\n  <PARTITION>\n  <START>\n  "
       "<LENGTH>"},
      {"lsmem", {"x"}, "unexpected argument 'x' found"},
      {"lsmem", {"-x"}, "unexpected argument '-x' found"},
      {"mkfs", {"a", "b"}, "unexpected argument 'b' found"},
      {"mkfs", {"a", "-t", "minix"}, "ok t=minix device=a"},
      {"mkswap", {"dev", "100", "-L", "x"}, "ok L=x f=false device=dev size=100"},
      {"cal", {"2"}, "ok 3=false y=false month=2 year=-"},
      {"cal", {"2", "2024", "-y"}, "ok 3=false y=true month=2 year=2024"},
      {"cal", {"2", "2024", "1"}, "unexpected argument '1' found"},
  });
}

// Three ways to bring in a negative number: attach it to the option, set negative_value in the
// table, or put it after "--" as an operand. Without one of these, "-1" is read as an option and
// reported as unknown, or leaves the option before it without a value.
TEST(CliParse, Negatives) {
  // The negative_value setting does not admit every word with a dash: "-n -x" still lacks a value.
  // A lone "-" is taken as the value and then fails as a number. The cal cases stand on the edges
  // of a signed 32-bit integer: -2147483648 and 2147483647 pass, one step further gives "too
  // small" or "too large".
  run_cases({
      {"swapon", {"-p-1"}, "ok a=false p=-1 devices=[]"},
      {"swapon", {"-p=-1"}, "ok a=false p=-1 devices=[]"},
      {"swapon", {"--priority=-1", "x"}, "ok a=false p=-1 devices=[\"x\"]"},
      {"swapon", {"-p", "+5"}, "ok a=false p=5 devices=[]"},
      {"swapon", {"-p", "-1"}, "a value is required for '--priority <PRIORITY>' but none was supplied"},
      {"swapon",
       {"--priority", "-1"},
       "a value is required for '--priority <PRIORITY>' but none was supplied"},
      {"renice", {"-n", "-5", "-p", "1"}, "ok n=-5 p=[1] g=[] u=[]"},
      {"renice", {"-n-5"}, "ok n=-5 p=[] g=[] u=[]"},
      {"renice", {"-n", "+5"}, "ok n=5 p=[] g=[] u=[]"},
      {"renice", {"-n", "-x"}, "a value is required for '-n <PRIORITY>' but none was supplied"},
      {"renice", {"-n", "-"}, "invalid value '-' for '-n <PRIORITY>': invalid digit found in string"},
      {"renice", {"-p", "-5", "-n", "1"}, "a value is required for '-p <PIDS>' but none was supplied"},
      {"waitpid", {"--", "-1", "2"}, "ok v=false pids=[-1, 2]"},
      {"waitpid", {"-1"}, with_tip("unexpected argument '-1' found", "-1")},
      {"waitpid", {"-v1"}, "unexpected argument '-1' found"},
      {"waitpid", {"1", "-v", "x"}, "invalid value 'x' for '<PIDS>': invalid digit found in string"},
      {"cal", {"--", "1", "-2147483648"}, "ok 3=false y=false month=1 year=-2147483648"},
      {"cal", {"1", "2147483647"}, "ok 3=false y=false month=1 year=2147483647"},
      {"cal",
       {"1", "2147483648"},
       "invalid value '2147483648' for '<YEAR>': number too large to fit in target type"},
      {"cal",
       {"--", "1", "-2147483649"},
       "invalid value '-2147483649' for '<YEAR>': number too small to fit in target type"},
      {"cal", {"1", "-5"}, with_tip("unexpected argument '-5' found", "-5")},
  });
}

// A digit or a plus sign after the dash is looked up like any letter. So "-3y" sets two flags, and
// "-4", which mkfs.minix does not declare, is an unknown option although it looks like a number.
TEST(CliParse, DigitAndPlusShortNames) {
  // In "-s+5" the s is a flag, the '+' takes a value and "5" is the rest of the word. In "-n-1"
  // the attached "-1" is accepted as the value and only then refused, because the unsigned target
  // admits no minus sign.
  run_cases({
      {"mkfs.minix", {"-3", "img"}, "ok 1=false 2=false 3=true i=- device=img blocks=-"},
      {"mkfs.minix", {"-12", "img", "100"}, "ok 1=true 2=true 3=false i=- device=img blocks=100"},
      {"mkfs.minix", {"img", "-i5"}, "ok 1=false 2=false 3=false i=5 device=img blocks=-"},
      {"mkfs.minix", {"img", "-4"}, with_tip("unexpected argument '-4' found", "-4")},
      {"cal", {"-3"}, "ok 3=true y=false month=- year=-"},
      {"cal", {"-3y"}, "ok 3=true y=true month=- year=-"},
      {"more", {"-+5"}, "ok s=false n=- from=5 files=[]"},
      {"more", {"-+", "5"}, "ok s=false n=- from=5 files=[]"},
      {"more", {"-s+5", "f"}, "ok s=true n=- from=5 files=[\"f\"]"},
      {"more", {"--from=5"}, "ok s=false n=- from=5 files=[]"},
      {"more", {"+5"}, "ok s=false n=- from=- files=[\"+5\"]"},
      {"more", {"-n-1"}, "invalid value '-1' for '--lines <LINES>': invalid digit found in string"},
  });
}

// A flag or a single value may appear once per run, however it is spelled: "-aa", "-a -a" and
// "--all d -a" are the same mistake. The message uses the long name where there is one, even if
// the short form was typed.
TEST(CliParse, GivenTwice) {
  // A missing value is noticed before the repetition: in "-L x -L" the second -L has no word after
  // it, and that is the error reported. Options bound to a list are exempt from the limit and keep
  // their values in the order given.
  run_cases({
      {"wipefs", {"-a", "-a", "d"}, "the argument '--all' cannot be used multiple times"},
      {"wipefs", {"-aa", "d"}, "the argument '--all' cannot be used multiple times"},
      {"wipefs", {"--all", "d", "-a"}, "the argument '--all' cannot be used multiple times"},
      {"cfdisk", {"-L", "x", "-L", "y"}, "the argument '--color <COLOR>' cannot be used multiple times"},
      {"cfdisk", {"--color=x", "-Ly"}, "the argument '--color <COLOR>' cannot be used multiple times"},
      {"cfdisk", {"-L", "x", "-L"}, "a value is required for '--color <COLOR>' but none was supplied"},
      {"renice", {"-n", "1", "-n", "2"}, "the argument '-n <PRIORITY>' cannot be used multiple times"},
      {"renice",
       {"-n", "1", "-p", "1", "-p", "2", "-u", "root", "-g3"},
       "ok n=1 p=[1, 2] g=[3] u=[\"root\"]"},
      {"wipefs", {"a", "b", "c"}, "ok a=false n=false devices=[\"a\", \"b\", \"c\"]"},
  });
}

// The check for missing arguments comes after the words have been read, so "--help" alone gives
// help although a device is missing. Options given correctly do not hide the error: "-f" or "-a"
// alone still reports the operand.
TEST(CliParse, Required) {
  // Only what is missing is listed: with "-I in" the text names --log-timing and leaves out
  // --log-in. Each item appears in its usage form, an option together with its placeholder and a
  // list with its dots.
  run_cases({
      {"mkswap", {}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"mkswap", {"-f"}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"mkswap", {"--help"}, "help"},
      {"mkswap", {"-h"}, "help"},
      {"scriptlive",
       {},
       "the following required arguments were not provided:\n  --log-timing <TIMING>\n  --log-in <LOG_IN>"},
      {"scriptlive",
       {"-I", "in"},
       "the following required arguments were not provided:\n  --log-timing <TIMING>"},
      {"scriptlive", {"-T", "t", "-I", "in"}, "ok T=t I=in d=1"},
      {"renice", {"-p", "1"}, "the following required arguments were not provided:\n  -n <PRIORITY>"},
      {"wipefs", {"-a"}, "the following required arguments were not provided:\n  <DEVICES>..."},
      {"blkzone", {"report"}, "the following required arguments were not provided:\n  <DEVICE>"},
      {"look", {}, "the following required arguments were not provided:\n  <STRING>"},
  });
}

TEST(CliParse, PossibleValuesAndDefaults) {
  // For a choice the message continues with this list instead of a colon and a reason, so it is
  // appended directly after the closing quote of the operand's name.
  const std::string possible = "\n  [possible values: report, reset, open, close, finish]";
  // Words must match exactly: "Report" differs in case, "rep" is a prefix and "" is empty, and all
  // three are refused. Long option names are not shortened either, so "--off" does not stand for
  // "--offset". A successful result with o=0 shows the default in place, c=- an option that was
  // not given.
  run_cases({
      {"blkzone", {"report", "/dev/x"}, "ok command=0 device=/dev/x o=0 c=- v=false"},
      {"blkzone",
       {"-o", "8", "finish", "/dev/x", "-c", "2", "-v"},
       "ok command=4 device=/dev/x o=8 c=2 v=true"},
      {"blkzone", {"Report", "/dev/x"}, "invalid value 'Report' for '<COMMAND>'" + possible},
      {"blkzone", {"rep", "/dev/x"}, "invalid value 'rep' for '<COMMAND>'" + possible},
      {"blkzone", {"", "/dev/x"}, "invalid value '' for '<COMMAND>'" + possible},
      {"blkzone", {"reset", "/dev/x", "/dev/y"}, "unexpected argument '/dev/y' found"},
      {"blkzone",
       {"reset", "/dev/x", "-o", "x"},
       "invalid value 'x' for '--offset <OFFSET>': invalid digit found in string"},
      {"blkzone", {"--off", "3"}, with_tip("unexpected argument '--off' found", "--off")},
  });
}

// Integers are decimal digits after at most one sign. Spaces on either side, a second sign, a
// hexadecimal prefix and digits of other scripts are all "invalid digit", while the empty word has
// a message of its own. Leading zeros are allowed and do not change the base: "007" is 7.
TEST(CliParse, Numbers) {
  // The limits are those of the targets: 4294967295 is the largest 32-bit unsigned number and
  // 18446744073709551615 the largest 64-bit one; adding one to either is "too large". A value of
  // 26 digits checks overflow far beyond the limit. For an unsigned target "-1" is an invalid
  // digit, not a number that is too small.
  run_cases({
      {"addpart", {"d", "+5", "007", "0"}, "ok d 5 7 0"},
      {"addpart", {"d", "4294967295", "18446744073709551615", "1"}, "ok d 4294967295 18446744073709551615 1"},
      {"addpart",
       {"d", "4294967296", "1", "1"},
       "invalid value '4294967296' for '<PARTITION>': number too large to fit in target type"},
      {"addpart",
       {"d", "1", "18446744073709551616", "1"},
       "invalid value '18446744073709551616' for '<START>': number too large to fit in target type"},
      {"addpart",
       {"d", "1", "99999999999999999999999999", "1"},
       "invalid value '99999999999999999999999999' for '<START>': number too large to fit in target type"},
      {"addpart",
       {"d", "", "1", "1"},
       "invalid value '' for '<PARTITION>': cannot parse integer from empty string"},
      {"addpart",
       {"d", " 5", "1", "1"},
       "invalid value ' 5' for '<PARTITION>': invalid digit found in string"},
      {"addpart",
       {"d", "5 ", "1", "1"},
       "invalid value '5 ' for '<PARTITION>': invalid digit found in string"},
      {"addpart", {"d", "+", "1", "1"}, "invalid value '+' for '<PARTITION>': invalid digit found in string"},
      {"addpart",
       {"d", "++5", "1", "1"},
       "invalid value '++5' for '<PARTITION>': invalid digit found in string"},
      {"addpart",
       {"d", "0x10", "1", "1"},
       "invalid value '0x10' for '<PARTITION>': invalid digit found in string"},
      {"addpart",
       {"d", "1", "--", "-1", "1"},
       "invalid value '-1' for '<START>': invalid digit found in string"},
      {"addpart", {"d", "1", "1", "١"}, "invalid value '١' for '<LENGTH>': invalid digit found in string"},
      {"swapon",
       {"-p", ""},
       "invalid value '' for '--priority <PRIORITY>': cannot parse integer from empty string"},
      {"swapon", {"-p-"}, "invalid value '-' for '--priority <PRIORITY>': invalid digit found in string"},
      {"swapon", {"-p+-1"}, "invalid value '+-1' for '--priority <PRIORITY>': invalid digit found in string"},
      {"swapon",
       {"-p2147483648"},
       "invalid value '2147483648' for '--priority <PRIORITY>': number too large to fit in target type"},
  });
}

TEST(CliParse, Floats) {
  // Begins with the quote that closes the option's name, so the cases below leave that quote out
  // of their own half of the message.
  const std::string bad = "': invalid float literal";
  // Results past the range of a double are not errors: "1e999" becomes inf, "1e-999" becomes 0,
  // and 5e-324, the smallest positive double, survives. A zero with a huge exponent must stay 0.
  // Hexadecimal floats, a leading space and "nan(1)" are refused although the C function strtod
  // takes them. The failing cases leave out the required -T and -I, so they also show that a bad
  // value is reported before missing arguments.
  run_cases({
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "1.0"}, "ok T=t I=i d=1"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d-2"}, "ok T=t I=i d=-2"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "1e3"}, "ok T=t I=i d=1000"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "+2.5E-1"}, "ok T=t I=i d=0.25"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", ".5"}, "ok T=t I=i d=0.5"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "5."}, "ok T=t I=i d=5"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "inf"}, "ok T=t I=i d=inf"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "Infinity"}, "ok T=t I=i d=inf"},
      {"scriptlive", {"-T", "t", "-I", "i", "--divisor=-INF"}, "ok T=t I=i d=-inf"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "NaN"}, "ok T=t I=i d=nan"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "1e999"}, "ok T=t I=i d=inf"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "1e-999"}, "ok T=t I=i d=0"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "5e-324"}, "ok T=t I=i d=5e-324"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d-1e999"}, "ok T=t I=i d=-inf"},
      {"scriptlive", {"-T", "t", "-I", "i", "-d", "0.000e999"}, "ok T=t I=i d=0"},
      {"scriptlive", {"-d", "0x1p3"}, "invalid value '0x1p3' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", " 1"}, "invalid value ' 1' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "1 "}, "invalid value '1 ' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "1.0x"}, "invalid value '1.0x' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", ""}, "invalid value '' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "."}, "invalid value '.' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "1e"}, "invalid value '1e' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "e5"}, "invalid value 'e5' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "infinit"}, "invalid value 'infinit' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "nan(1)"}, "invalid value 'nan(1)' for '--divisor <DIVISOR>" + bad},
      {"scriptlive", {"-d", "1,5"}, "invalid value '1,5' for '--divisor <DIVISOR>" + bad},
  });
}

// Length is counted in characters: "é" is two bytes in UTF-8 and is accepted, "ab" is two
// characters and is not. None and too many have separate messages.
TEST(CliParse, OneCharacter) {
  // The lone dash is again a valid separate value and comes back as U+002D, while "-t:" shows the
  // attached form.
  run_cases({
      {"look", {"-t", "é", "x"}, "ok t=U+00E9 string=x file=-"},
      {"look", {"-t:", "x", "f"}, "ok t=U+003A string=x file=f"},
      {"look", {"-t", "-", "x"}, "ok t=U+002D string=x file=-"},
      {"look", {"-t", "ab", "x"}, "invalid value 'ab' for '-t <TERMCHAR>': too many characters in string"},
      {"look", {"-t", "", "x"}, "invalid value '' for '-t <TERMCHAR>': cannot parse char from empty string"},
  });
}

TEST(CliParse, Utf8) {
  // This message names neither the word nor the option, and no tip follows it, whether the bad
  // bytes were in a value, an operand or a word of a trailing command.
  const std::string invalid = "invalid UTF-8 was detected in one or more arguments";
  // Values and operands must be valid UTF-8, and this is checked before the conversion: a bad byte
  // in addpart's number gives this message and not "invalid digit". Words are read from left to
  // right, so "--help" wins when it stands before the bad word and loses when it stands after it.
  run_cases({
      {"partx", {"-n", "\xff"}, invalid},
      {"partx", {"-n\xff"}, invalid},
      {"partx", {"--nr=a\xc3"}, invalid},
      {"partx", {"\xff"}, invalid},
      {"setpriv", {"ls", "\xff"}, invalid},
      {"addpart", {"d", "\xff", "1", "1"}, invalid},
      {"partx", {"--help", "\xff"}, "help"},
      {"partx", {"\xff", "--help"}, invalid},
      {"partx", {"--\xff"}, with_tip("unexpected argument '--\xef\xbf\xbd' found", "--\xef\xbf\xbd")},
      {"partx", {"-\xff"}, with_tip("unexpected argument '-\xef\xbf\xbd' found", "-\xef\xbf\xbd")},
      {"partx", {"-é"}, with_tip("unexpected argument '-é' found", "-é")},
      {"partx", {"-aé"}, "unexpected argument '-é' found"},
      {"partx", {"ü"}, "ok a=false d=false u=false v=false nr=- device=ü"},
  });
}

// Reading stops at the first word that decides the result. Help wins over a later "--bogus", and
// an earlier "--bogus" wins over help. In a group such as "-vh" the h still asks for help, and
// "--help=x" does so too, with its value ignored.
TEST(CliParse, HelpAndUnknownOptions) {
  // A flag refuses a value even when it is empty: "--verbose=" is an error that quotes ''. Names
  // are matched in full and by case, so "--n" and "--NR" are both unknown to partx. In login "-h"
  // belongs to the host option and needs a value, while "--help" keeps its meaning.
  run_cases({
      {"partx", {"-h"}, "help"},
      {"partx", {"--help"}, "help"},
      {"partx", {"-vh"}, "help"},
      {"partx", {"--help=x"}, "help"},
      {"partx", {"/dev/x", "-a", "--help", "--bogus"}, "help"},
      {"partx", {"--bogus", "--help"}, with_tip("unexpected argument '--bogus' found", "--bogus")},
      {"partx", {"--bogus=1"}, with_tip("unexpected argument '--bogus' found", "--bogus=1")},
      {"partx", {"--", "--help"}, "ok a=false d=false u=false v=false nr=- device=--help"},
      {"partx", {"--version"}, with_tip("unexpected argument '--version' found", "--version")},
      {"partx", {"-V"}, with_tip("unexpected argument '-V' found", "-V")},
      {"partx", {"-aV"}, "unexpected argument '-V' found"},
      {"partx", {"--n", "2"}, with_tip("unexpected argument '--n' found", "--n")},
      {"partx", {"--NR=2"}, with_tip("unexpected argument '--NR' found", "--NR=2")},
      {"partx", {"--verbose=1"}, "unexpected value '1' for '--verbose' found; no more values expected"},
      {"partx", {"--verbose="}, "unexpected value '' for '--verbose' found; no more values expected"},
      {"partx", {"-v=1"}, "unexpected value '1' for '--verbose' found; no more values expected"},
      {"sfdisk", {"-V", "/dev/x"}, "ok l=false V=true device=/dev/x"},
      {"sfdisk", {"--verify"}, "ok l=false V=true device=-"},
      {"lsmem", {"--version"}, "unexpected argument '--version' found"},
      {"lsmem", {"-V"}, "unexpected argument '-V' found"},
      {"login", {"-h", "host", "-p", "user"}, "ok p=true host=host user=user"},
      {"login", {"-hhost"}, "ok p=false host=host user=-"},
      {"login", {"--help"}, "help"},
      {"login", {"-ph", "x"}, "ok p=true host=x user=-"},
      {"login", {"-h"}, "a value is required for '-h <HOST>' but none was supplied"},
      {"login", {"--host", "x"}, with_tip("unexpected argument '--host' found", "--host")},
      {"setpriv", {"ls", "-l"}, "ok reuid=- d=false command=[\"ls\", \"-l\"]"},
      {"setpriv", {"-d", "ls", "-d", "--help"}, "ok reuid=- d=true command=[\"ls\", \"-d\", \"--help\"]"},
      {"setpriv", {"--reuid", "0", "--", "-x"}, "ok reuid=0 d=false command=[\"-x\"]"},
      {"setpriv", {"-x"}, with_tip("unexpected argument '-x' found", "-x")},
      {"chrt", {"5", "ls", "-l"}, with_tip("unexpected argument '-l' found", "-l")},
      {"chrt", {"5", "ls", "-f"}, "ok f=true p=- args=[\"5\", \"ls\"]"},
      {"chrt", {"--", "5", "ls", "-l"}, "ok f=false p=- args=[\"5\", \"ls\", \"-l\"]"},
  });
}

// login declares -h as an option and chfn-like tables likewise: "-h" is that
// option there, and help comes only from "--help".
TEST(CliParse, HelpLetterBelongsToProgram) {
  std::optional<std::string> home_phone;
  // As in login, false frees the letter h. The option declared next also has a long name, derived
  // from the id with the underscore turned into a dash: "--home-phone".
  Parser p("chfn", "Change your finger information", false);
  p.value(home_phone, {.id = "home_phone", .short_name = 'h', .help = "Home phone"});
  // The last word is empty on purpose of the case: an empty word is a complete value for -h, and
  // not a missing one.
  const std::vector<const char*> argv{"chfn", "-h", ""};
  ASSERT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(3, argv.data())));
  // Holds only if the optional is engaged with an empty string; an option that was not seen would
  // leave it without a value, which is not equal to "".
  EXPECT_EQ(home_phone, "");
  // The long form with an attached value and the short form with a separate one are the same
  // option, so the second one is a repetition. The error names the long form although -h was typed
  // last.
  const std::vector<const char*> argv2{"chfn", "--home-phone=1", "-h", "2"};
  const auto o = p.try_parse(4, argv2.data());
  // ASSERT and not EXPECT, because std::get below would throw if the result were another
  // alternative.
  ASSERT_TRUE(std::holds_alternative<fenko::cli::UsageError>(o));
  EXPECT_EQ(std::get<fenko::cli::UsageError>(o).text,
            "error: the argument '--home-phone <HOME_PHONE>' cannot be used multiple times\n\n"
            "Usage: chfn [OPTIONS]\n\nFor more information, try '--help'.\n");
}

// The whole usage-error block, and the name it shows for the program.
TEST(CliParse, UsageErrorBlockAndProgramName) {
  // Unlike Case, argv here includes the program name, since that is the part under test. The usage
  // field is the whole usage line expected for it.
  struct NameCase {
    std::vector<const char*> argv;
    std::string usage;
  };
  // The shown name is the part of argv[0] after the last slash. If nothing is left, as with "" or
  // "/some/dir/", the name given to the Parser stands in. A byte that is not valid UTF-8 is shown
  // as the replacement character U+FFFD, and the parse goes on to report "-x" as usual.
  const std::vector<NameCase> cases = {
      {{"/usr/local/bin/qzaddpart", "-x"}, "Usage: qzaddpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"custom-name", "-x"}, "Usage: custom-name <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"", "-x"}, "Usage: addpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"/some/dir/", "-x"}, "Usage: addpart <DEVICE> <PARTITION> <START> <LENGTH>"},
      {{"dir/n\xffme", "-x"}, "Usage: n\xef\xbf\xbdme <DEVICE> <PARTITION> <START> <LENGTH>"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    std::string device;
    std::uint32_t partition = 0;
    std::uint64_t start = 0, length = 0;
    Parser p("addpart", "Tell the kernel about the existence of a partition");
    p.operand(device, {.id = "device", .help = "Device", .required = true})
        .operand(partition, {.id = "partition", .help = "Partition number", .required = true})
        .operand(start, {.id = "start", .help = "Start sector", .required = true})
        .operand(length, {.id = "length", .help = "Length in sectors", .required = true});
    // The command name is the one passed to the constructor and does not depend on argv; it is the
    // fallback used in two of the cases above.
    EXPECT_EQ(p.command_name(), "addpart");
    const auto o = p.try_parse(static_cast<int>(c.argv.size()), c.argv.data());
    ASSERT_TRUE(std::holds_alternative<fenko::cli::UsageError>(o));
    // The complete block in order: the message, the tip, the usage line and the pointer to --help,
    // with a blank line between them. The function outcome cuts the message and tip out of this
    // layout.
    EXPECT_EQ(std::get<fenko::cli::UsageError>(o).text,
              "error: unexpected argument '-x' found\n\n"
              "  tip: to pass '-x' as a value, use '-- -x'\n\n" +
                  c.usage + "\n\nFor more information, try '--help'.\n");
  }
  // No argument vector at all: the command name stands in.
  bool all = false;
  Parser p("lsmem", "List the ranges of available memory");
  p.flag(all, {.id = "all", .short_name = 'a', .help = "All"});
  // With a count of zero there is no program name and no word to read, and the null pointer must
  // not be followed. Nothing in this table is required, so the parse succeeds.
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(0, nullptr)));
}

// The same parser may be run again; counts start afresh.
TEST(CliParse, RunsAgain) {
  bool all = false;
  Parser p("lsmem", "List the ranges of available memory");
  p.flag(all, {.id = "all", .short_name = 'a', .help = "All"});
  const std::vector<const char*> argv{"lsmem", "-a"};
  // Both runs use the same words. If the count of -a were kept from the first run, the second
  // would fail with "cannot be used multiple times".
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(2, argv.data())));
  EXPECT_TRUE(std::holds_alternative<fenko::cli::Ok>(p.try_parse(2, argv.data())));
  EXPECT_TRUE(all);
}

// ---------------------------------------------------------------------------
// Help texts

TEST(CliHelp, Goldens) {
  // An enum as the target of a choice; the blkzone shape above binds an int to the same words, so
  // both kinds of target are covered.
  enum class Zone { report, reset, open, close, finish };
  // The render function builds a table and returns its help without parsing anything. The name
  // serves as a label for a failure, so it may carry a remark, as the last entry's does.
  struct Golden {
    std::string name;
    std::function<std::string()> render;
    std::string expected;
  };
  // The texts are compared byte for byte, spacing included. In each section the descriptions start
  // two spaces after the longest entry, so renaming one option can shift every line of its
  // section.
  const std::vector<Golden> goldens = {
      {"blkzone",
       [] {
         Zone command{};
         std::string device;
         std::uint64_t offset = 0;
         std::optional<std::uint64_t> count;
         bool verbose = false;
         Parser p("blkzone", "Run zone command on a device");
         // The parser appends the possible values to the help of a choice by itself. This help
         // text already lists them, so the expected line holds them twice.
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
      {"login",
       [] {
         // Without a short name, "--help" is indented by the width of "-h, " so that the long
         // names line up. That makes it ten characters wide, one more than "-h <HOST>", and it
         // sets the column for the descriptions.
         bool preserve = false, force = false;
         std::optional<std::string> host, username;
         Parser p("login", "Begin session on the system", false);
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
      {"renice",
       [] {
         // A required option is written out in the usage line after [OPTIONS], and the optional
         // lists are not. In the option section a list looks like a single value, without dots.
         std::int32_t priority = 0;
         std::vector<std::int32_t> pids, pgrps;
         std::vector<std::string> users;
         Parser p("renice", "Alter priority of running processes");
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
      {"addpart",
       [] {
         // Usage leaves out [OPTIONS] when the table declares no option, even though the Options
         // section still appears for the built-in help.
         std::string device;
         std::uint32_t partition = 0;
         std::uint64_t start = 0, length = 0;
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
      {"setpriv",
       [] {
         // Options without a short letter keep the empty space in front, and the id no_new_privs
         // turns into "--no-new-privs". An optional list is shown as "[COMMAND]...", in square
         // brackets where a required one has angle brackets.
         std::optional<std::uint32_t> reuid, regid;
         std::optional<std::string> groups;
         bool no_new_privs = false, dump = false;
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
      {"scriptlive (required options, a float default, an empty help text)",
       [] {
         // An empty help text ends the line right after the placeholder, with no padding left at
         // its end. With a default, the bracket takes the place of the description and shows the
         // text as written in the table: 1.0, not the parsed number.
         std::string timing, log_in;
         double divisor = 0;
         Parser p("scriptlive", "Re-run a session typescript");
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
  // Each text is rendered here, under its own trace, and a mismatch does not keep the remaining
  // ones from being compared.
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(g.render(), g.expected);
  }
}

// ---------------------------------------------------------------------------
// The colour decision

class Environment {
 public:
  // The position in this list ties a name to its saved value, and the destructor depends on it. A
  // variable that a test changes has to be listed here, or its old value is not brought back.
  static constexpr const char* kNames[] = {"NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR", "TERM", "CI"};
  // Records the variables as they are now, so the object must exist before the first call of set.
  // The values are copied into strings because a later setenv or unsetenv may invalidate the
  // pointer that getenv returned.
  Environment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // A variable that is not set is stored as nullopt and one that is set to nothing as an empty
      // string. The difference matters to the colour decision and must survive the round trip.
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Puts back each recorded value and removes the variables that did not exist before. Running in
  // the destructor, it also covers a test that is left early.
  ~Environment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i]);
  }
  // Changes the environment of the whole process; nullopt removes the variable, and an empty
  // string sets it to an empty value. It is static, so it records nothing by itself: restoring
  // works only while an Environment object made earlier is alive.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  // One entry for each of kNames, in the same order, filled once by the constructor.
  std::vector<std::optional<std::string>> saved_;
};

TEST(CliColour, DecisionTable) {
  using S = std::optional<std::string>;
  // One state of the environment and the answer expected for it. The five strings stand in the
  // order in which the loop sets them; tty is passed as an argument and does not come from the
  // environment.
  struct Row {
    S no_color, force, clicolor, term, ci;
    bool tty;
    bool expected;
  };
  // An empty optional, which set turns into a removed variable. It is not the same as the "" used
  // in some rows.
  const S unset;
  // The rows follow an order of precedence. A non-empty NO_COLOR gives false even against
  // CLICOLOR_FORCE=1. A non-empty CLICOLOR_FORCE then gives true, even with no terminal and
  // CLICOLOR=0. Otherwise no terminal means false. On a terminal CLICOLOR decides if it is set:
  // exactly "0" is false, while "1", "" and "00" are true even for a dumb terminal. If it is
  // unset, TERM must be set and not "dumb", or CI must be set; an empty value is enough for
  // either.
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
  // Declared before the loop so that it captures the real values first and restores them when the
  // test ends. Without it, the last row's settings would stay for whatever runs later in the
  // process.
  Environment saved;
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("NO_COLOR={} CLICOLOR_FORCE={} CLICOLOR={} TERM={} CI={} tty={}",
                             opt(r.no_color), opt(r.force), opt(r.clicolor), opt(r.term), opt(r.ci), r.tty));
    // All five variables are set or removed for each row, so nothing carries over from the row
    // before and the rows may be reordered freely.
    Environment::set("NO_COLOR", r.no_color);
    Environment::set("CLICOLOR_FORCE", r.force);
    Environment::set("CLICOLOR", r.clicolor);
    Environment::set("TERM", r.term);
    Environment::set("CI", r.ci);
    // The call comes after the settings and must see the current ones: an answer remembered from
    // an earlier row would fail the table, as neighbouring rows expect different results.
    EXPECT_EQ(fenko::cli::use_colour(r.tty), r.expected);
  }
}

// ---------------------------------------------------------------------------
// Mistakes in a table end the program at once.

TEST(CliTableDeathTest, BadTables) {
  // One faulty table. The build function is run inside a death test, so it has to end the process;
  // returning normally is a failure.
  struct Bad {
    std::string name;
    std::function<void()> build;
  };
  // The first five entries only declare their options and never parse, so declaring is enough to
  // end the program. The last one needs a parse. Each uses the parser name "x", which the expected
  // message contains.
  const std::vector<Bad> bad = {
      {"short name twice",
       [] {
         bool a = false, b = false;
         Parser p("x", "x");
         p.flag(a, {.id = "a", .short_name = 'a'}).flag(b, {.id = "b", .short_name = 'a'});
       }},
      {"long name twice",
       [] {
         bool a = false, b = false;
         Parser p("x", "x");
         // The first flag has no explicit long name and gets "all" from its id; the second asks
         // for "all" outright. Derived and given names share one set.
         p.flag(a, {.id = "all", .short_name = 'a'}).flag(b, {.id = "b", .long_name = "all"});
       }},
      {"-h taken while it is the help letter",
       [] {
         bool h = false;
         Parser p("x", "x");
         // The third constructor argument is left at its default here, so h is the help letter and
         // cannot be declared. The login table passes false and may use it.
         p.flag(h, {.id = "human", .short_name = 'h'});
       }},
      {"plain value without default",
       [] {
         std::uint64_t v = 0;
         Parser p("x", "x");
         // A plain integer has no way to say that it was not given, so the table must either set a
         // default text or mark the option as required. An optional target needs neither.
         p.value(v, {.id = "size", .short_name = 's'});
       }},
      {"operand after a list",
       [] {
         std::vector<std::string> files;
         std::optional<std::string> last;
         Parser p("x", "x");
         // A list takes all the words that remain, so an operand declared after it could never
         // receive one.
         p.operands(files, {.id = "files"}).operand(last, {.id = "last"});
       }},
      {"default that does not parse",
       [] {
         std::uint64_t v = 0;
         Parser p("x", "x");
         // The word "big" is no number. The command line below holds the program name alone, so
         // the option is absent and its default text has to be converted, which is where this
         // table fails.
         p.value(v, {.id = "size", .short_name = 's', .default_text = "big"});
         const char* argv[] = {"x"};
         (void)p.try_parse(1, argv);
       }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // Runs the function in a child process, so the test program itself goes on to the next entry.
    // The child must exit with an error and its standard error output must match the given
    // pattern, here the start of the message with the parser's name.
    EXPECT_DEATH(b.build(), "option table of x: ");
  }
}

}  // namespace
