// The option tables the parser tests run over: small tables, each named after
// the parser feature it exercises, and the parse outcome as one comparable
// text.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"

namespace fenko::cli_test {

using fenko::cli::kNone;
using fenko::cli::Parser;

// Renders an unset optional as "-" and a set one through fmt, so an option left out is visible in
// the expected text: 5 gives "5", nothing gives "-". A string option whose value is itself "-"
// renders the same as an unset one, so a case can't tell those two apart.
template <class T>
inline std::string opt(const std::optional<T>& v) {
  return v ? fmt::format("{}", *v) : "-";
}

// Pads to at least four uppercase hex digits, so 'a' becomes U+0061 and a tab U+0009, while larger
// code points take the digits they need. The cast makes fmt see an unsigned integer instead of a
// character type.
inline std::string chr(char32_t c) {
  return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
}

// Runs the parser over "prog" + args. The result is "help", "ok " followed by
// the fields, or the error message: the text between "error: " and the usage
// line (the common tail is checked here).
inline std::string outcome(Parser& p, const std::vector<std::string>& args,
                           const std::function<std::string()>& fields) {
  // The vector borrows the c_str() pointers, so args must stay alive and unchanged until the parse
  // is done. "prog" takes the program name's place and is the name the help and usage checks below
  // look for.
  std::vector<const char*> argv{"prog"};
  for (const auto& a : args) argv.push_back(a.c_str());
  // The count includes "prog", so two arguments give 3. No null pointer is appended, which leaves
  // the count as the only mark of the end.
  const fenko::cli::Outcome o = p.try_parse(static_cast<int>(argv.size()), argv.data());
  // The full help text is compared here with what the same parser renders for "prog", so a table
  // case needs only the word "help".
  if (std::holds_alternative<fenko::cli::Help>(o)) {
    EXPECT_EQ(std::get<fenko::cli::Help>(o).text, p.help_text("prog"));
    return "help";
  }
  // fields runs only after a successful parse, when the variables it reads have their final
  // values. After help or an error nothing is rendered, so a case can't observe values from a
  // parse that stopped halfway.
  if (std::holds_alternative<fenko::cli::Ok>(o)) return "ok " + fields();
  // Only the error alternative should be left at this point; std::get would throw if the variant
  // held something else.
  const std::string& text = std::get<fenko::cli::UsageError>(o).text;
  EXPECT_TRUE(text.starts_with("error: ")) << text;
  const std::string tail = "\n\nFor more information, try '--help'.\n";
  EXPECT_TRUE(text.ends_with(tail)) << text;
  // Finds the first usage line, which marks the end of the message. Anything before it, including
  // a tip paragraph set off by its own blank line, stays part of the result.
  const std::size_t usage = text.find("\n\nUsage: prog");
  EXPECT_NE(usage, std::string::npos) << text;
  // The message must hold no escape character, so terminal colour codes in it fail the case.
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  // The EXPECT checks above record a failure and carry on, so this guard is still reached with
  // malformed text. It returns the text whole, because substr(7) throws on anything shorter than 7
  // characters and there is no end to cut at without a usage line.
  if (usage == std::string::npos || text.size() < 7) return text;
  // "error: " is 7 characters long. For "error: bad\n\nUsage: prog" the usage position is 10, so
  // substr(7, 3) yields "bad".
  return text.substr(7, usage - 7);
}

using Shape = std::function<std::string(const std::vector<std::string>&)>;

// Tables shaped like the programs that use the unusual features, each named
// after the parser feature it exercises.
inline const std::map<std::string, Shape>& shapes() {
  // Built once, on the first call, and shared afterwards. The functions in it capture nothing and
  // create their variables and parser anew on each call, so no case sees values left by an earlier
  // one. Names must be unique: the map drops a second entry with the same key without any error.
  static const std::map<std::string, Shape> table = {
      {"clustered_flags_and_value",
       [](const std::vector<std::string>& args) {
         // These locals are what the parser fills and what the closing lambda prints, so they have
         // to live until outcome returns. Their initial values are what an option that was not
         // given shows.
         bool add = false, del = false, update = false, verbose = false;
         std::optional<std::string> nr, device;
         Parser p("partx", "Tell the kernel about the presence and numbering of on-disk partitions");
         // The option fields are designated initializers, which C++ requires in the order the
         // struct declares them. A field added to one of these lists must go in its proper place,
         // not simply at the end.
         p.flag(add, {.id = "add", .short_name = 'a', .help = "Add partitions"})
             .flag(del, {.id = "delete", .short_name = 'd', .help = "Delete partitions"})
             .flag(update, {.id = "update", .short_name = 'u', .help = "Update partitions"})
             .flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose"})
             .value(
                 nr,
                 {.id = "nr", .short_name = 'n', .help = "Specify the range of partitions (e.g., \"1:3\")"})
             .operand(device, {.id = "device", .help = "Device"});
         // Captures by reference because the lambda is created before the parse; a capture by
         // value would print the initial values. With only add set, the text is "a=true d=false
         // u=false v=false nr=- device=-".
         return outcome(p, args, [&] {
           return fmt::format("a={} d={} u={} v={} nr={} device={}", add, del, update, verbose, opt(nr),
                              opt(device));
         });
       }},
      {"value_with_default",
       [](const std::vector<std::string>& args) {
         bool zero = false;
         // A plain string that starts empty and is printed without opt, so "auto" can show up in
         // the result only if the parser stored the default text.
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
      {"program_owns_capital_v",
       [](const std::vector<std::string>& args) {
         // verify is bound to 'V' as an ordinary flag and printed as V=, next to the lower case l=
         // for list.
         bool list = false, verify = false;
         std::optional<std::string> device;
         Parser p("sfdisk", "Display or manipulate a disk partition table");
         p.flag(list, {.id = "list", .short_name = 'l', .help = "List partitions"})
             .flag(verify, {.id = "verify", .short_name = 'V', .help = "Verify partition table"})
             .operand(device, {.id = "device", .help = "Device"});
         return outcome(p, args,
                        [&] { return fmt::format("l={} V={} device={}", list, verify, opt(device)); });
       }},
      {"signed_value",
       [](const std::vector<std::string>& args) {
         bool all = false;
         // A signed type without .negative_value, unlike the priority in negative_value_and_lists,
         // so the two shapes cover signed options with and without that setting.
         std::optional<std::int32_t> priority;
         std::vector<std::string> devices;
         Parser p("swapon", "Enable devices and files for paging and swapping");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "Enable all swaps from /etc/fstab"})
             .value(priority, {.id = "priority", .short_name = 'p', .help = "Specify the priority"})
             .operands(devices, {.id = "devices", .help = "Devices"});
         // Lists go through fmt's range formatting: strings are quoted, as in ["a", "b"], and an
         // empty list prints as []. Expected texts must include those quotes.
         return outcome(p, args,
                        [&] { return fmt::format("a={} p={} devices={}", all, opt(priority), devices); });
       }},
      {"negative_value_and_lists",
       [](const std::vector<std::string>& args) {
         std::int32_t priority = 0;
         // The number lists print bare, as in [1, 2], while users prints quoted strings.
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
         return outcome(p, args,
                        [&] { return fmt::format("n={} p={} g={} u={}", priority, pids, pgrps, users); });
       }},
      {"choice_operand",
       [](const std::vector<std::string>& args) {
         // -1 is none of the choice values 0 to 4, so a command the parser failed to store stands
         // out in the result.
         int command = -1;
         std::string device;
         // Starts at 99 on purpose of contrast with the default text "0": o=0 shows that the
         // default was converted and stored, o=99 that the variable was never written.
         std::uint64_t offset = 99;
         std::optional<std::uint64_t> count;
         bool verbose = false;
         Parser p("blkzone", "Run zone command on a device");
         // Each word is paired with the number stored for it, so "close" shows as command=3 and
         // not as the word.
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
      {"trailing_command",
       [](const std::vector<std::string>& args) {
         std::optional<std::uint32_t> reuid;
         bool dump = false;
         // The only list in the table marked .trailing. options_among_operands has a similar mix
         // of options and a list without it, so a change to trailing handling should be checked
         // against both.
         std::vector<std::string> command;
         Parser p("setpriv", "Run a program with different Linux privilege settings");
         // No short name is given for reuid, so cases have to use its long form.
         p.value(reuid, {.id = "reuid", .help = "Set real and effective UID"})
             .flag(dump,
                   {.id = "dump", .short_name = 'd', .help = "Dump current privilege information and exit"})
             .operands(command, {.id = "command", .help = "Program and its arguments", .trailing = true});
         return outcome(p, args,
                        [&] { return fmt::format("reuid={} d={} command={}", opt(reuid), dump, command); });
       }},
      {"options_among_operands",
       [](const std::vector<std::string>& args) {
         bool fifo = false;
         std::optional<std::int32_t> pid;
         // Collects the operands without .trailing, the counterpart to command in
         // trailing_command.
         std::vector<std::string> rest;
         Parser p("chrt", "Show or change the real-time scheduling attributes of a process");
         p.flag(fifo, {.id = "fifo", .short_name = 'f', .help = "Set policy to SCHED_FIFO"})
             .value(pid, {.id = "pid", .short_name = 'p', .help = "Operate on an existing PID"})
             .operands(rest, {.id = "args", .help = "Priority and command"});
         return outcome(p, args, [&] { return fmt::format("f={} p={} args={}", fifo, opt(pid), rest); });
       }},
      {"program_owns_h",
       [](const std::vector<std::string>& args) {
         bool preserve = false;
         std::optional<std::string> host, username;
         // The only parser here built with a third argument. It goes with 'h' being bound to host
         // below, so keep the two together.
         Parser p("login", "Begin session on the system", false);
         p.flag(preserve,
                {.id = "preserve", .short_name = 'p', .long_name = kNone, .help = "Don't reset environment"})
             .value(
                 host,
                 {.id = "host", .short_name = 'h', .long_name = kNone, .help = "Hostname for remote login"})
             .operand(username, {.id = "username", .help = "Username"});
         // The labels are this table's own and need not match the ids: username is printed as
         // user=. Expected texts follow the labels.
         return outcome(p, args, [&] {
           return fmt::format("p={} host={} user={}", preserve, opt(host), opt(username));
         });
       }},
      {"digit_short_names",
       [](const std::vector<std::string>& args) {
         // Digits serve as flag names here while inodes and blocks take numbers, so a word such as
         // -1 and a word such as 1 mean different things to the same parser.
         bool v1 = false, v2 = false, v3 = false;
         std::optional<std::uint32_t> inodes;
         std::string device;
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
      {"plus_short_name",
       [](const std::vector<std::string>& args) {
         bool squeeze = false;
         // from is bound to '+' as its short name. Both counts are optional, so "-" in the text
         // separates "not given" from an explicit 0.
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
      {"character_value",
       [](const std::vector<std::string>& args) {
         std::optional<char32_t> termchar;
         std::string string;
         std::optional<std::string> file;
         Parser p("look", "Display lines beginning with a given string");
         p.value(termchar,
                 {.id = "termchar", .short_name = 't', .long_name = kNone, .help = "Termination char"})
             .operand(string, {.id = "string", .help = "String", .required = true})
             .operand(file, {.id = "file", .help = "File"});
         return outcome(p, args, [&] {
           // The character goes through chr and not opt, so it prints as a code point: 'a' gives
           // t=U+0061, and control characters stay readable in a failure message.
           return fmt::format("t={} string={} file={}", termchar ? chr(*termchar) : "-", string, opt(file));
         });
       }},
      {"required_values_and_float",
       [](const std::vector<std::string>& args) {
         std::string timing, log_in;
         // -7 differs from the default text "1.0", so a default that was never applied shows up as
         // d=-7.
         double divisor = -7;
         Parser p("scriptlive", "Re-run a session typescript");
         // The id is "timing" but the long name is "log-timing", so cases must spell the option by
         // its long name.
         p.value(timing, {.id = "timing",
                          .short_name = 'T',
                          .long_name = "log-timing",
                          .help = "Timing file",
                          .required = true})
             .value(log_in, {.id = "log_in", .short_name = 'I', .help = "Input log", .required = true})
             .value(divisor, {.id = "divisor", .short_name = 'd', .help = "Speed up", .default_text = "1.0"});
         return outcome(p, args, [&] { return fmt::format("T={} I={} d={}", timing, log_in, divisor); });
       }},
      {"signed_operands",
       [](const std::vector<std::string>& args) {
         // A digit flag stands beside a signed operand, so a word like -3 could be read as the
         // flag or as a number. month is unsigned and year signed, which gives the two operands
         // different ranges.
         bool three = false, year_view = false;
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
      {"signed_operand_list",
       [](const std::vector<std::string>& args) {
         bool verbose = false;
         // Signed elements in an operand list, next to a short flag: words with a leading minus
         // are the interesting input for this shape.
         std::vector<std::int32_t> pids;
         Parser p("waitpid", "Wait for arbitrary processes");
         p.flag(verbose, {.id = "verbose", .short_name = 'v', .help = "Be more verbose"})
             .operands(pids, {.id = "pids", .help = "Process IDs"});
         return outcome(p, args, [&] { return fmt::format("v={} pids={}", verbose, pids); });
       }},
      {"required_operand",
       [](const std::vector<std::string>& args) {
         std::optional<std::string> label;
         bool force = false;
         // A required operand needs no optional, since outcome prints the fields only when the
         // parse succeeded. label and size may be absent and go through opt.
         std::string device;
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
      {"required_operand_list",
       [](const std::vector<std::string>& args) {
         bool all = false, no_act = false;
         // The list is marked .required, unlike devices in signed_value, so the two shapes differ
         // in how they treat an empty list.
         std::vector<std::string> devices;
         Parser p("wipefs", "Wipe signatures from a device");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "Wipe all"})
             .flag(no_act, {.id = "no_act", .short_name = 'n', .help = "Do everything except the write"})
             .operands(devices, {.id = "devices", .help = "Devices", .required = true});
         return outcome(p, args, [&] { return fmt::format("a={} n={} devices={}", all, no_act, devices); });
       }},
      {"number_operands",
       [](const std::vector<std::string>& args) {
         std::string device;
         std::uint32_t partition = 0;
         std::uint64_t start = 0, length = 0;
         Parser p("addpart", "Tell the kernel about the existence of a partition");
         p.operand(device, {.id = "device", .help = "Device", .required = true})
             .operand(partition, {.id = "partition", .help = "Partition number", .required = true})
             .operand(start, {.id = "start", .help = "Start sector", .required = true})
             .operand(length, {.id = "length", .help = "Length in sectors", .required = true});
         // Printed without labels and in the order the operands are registered, for example
         // "/dev/sda 1 2048 4096". Distinct numbers in a case make swapped operands visible.
         return outcome(p, args,
                        [&] { return fmt::format("{} {} {} {}", device, partition, start, length); });
       }},
      {"flag_only",
       [](const std::vector<std::string>& args) {
         // The smallest shape: nothing here takes a value or an operand, so an extra word has no
         // variable to go to.
         bool all = false;
         Parser p("lsmem", "List the ranges of available memory");
         p.flag(all, {.id = "all", .short_name = 'a', .help = "List each individual memory block"});
         return outcome(p, args, [&] { return fmt::format("a={}", all); });
       }},
      {"long_name_of_its_own",
       [](const std::vector<std::string>& args) {
         // Starts empty, so t=ext2 can come only from the default text. The long name is "type"
         // while the id is "fs_type".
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
      {"long_names_of_their_own",
       [](const std::vector<std::string>& args) {
         bool default_drive = false, toggle = false;
         Parser p("eject", "Eject removable media");
         // Both flags have an id that differs from the long name, so a text that mentions one
         // cannot be mistaken for the other.
         p.flag(default_drive,
                {.id = "default_drive", .short_name = 'd', .long_name = "default", .help = "Default"})
             .flag(toggle, {.id = "toggle", .short_name = 'T', .long_name = "traytoggle", .help = "Toggle"});
         return outcome(p, args, [&] { return fmt::format("d={} T={}", default_drive, toggle); });
       }},
  };
  // The reference stays valid until the program exits, because the map is a function-local static.
  return table;
}

// One run of a shape. shape must be a key of shapes(), args leaves out the program name because
// outcome adds it, and expected is the complete result text, such as "ok a=true" for flag_only
// with its flag set.
struct Case {
  std::string shape;
  std::vector<std::string> args;
  std::string expected;
};

// Runs the cases in order and goes on after a mismatch, so one test run reports each case that
// differs.
inline void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace lasts until the end of the loop body, so it also labels failures from the checks
    // inside outcome, for example as: flag_only ["-a"].
    SCOPED_TRACE(fmt::format("{} {}", c.shape, c.args));
    // at() throws std::out_of_range for a misspelled shape name, which ends the loop instead of
    // skipping the case.
    EXPECT_EQ(shapes().at(c.shape)(c.args), c.expected);
  }
}

// An unknown-option message with the tip that shows how to pass the word.
inline std::string with_tip(const std::string& message, const std::string& word) {
  return message + "\n\n  tip: to pass '" + word + "' as a value, use '-- " + word + "'";
}

}  // namespace fenko::cli_test
