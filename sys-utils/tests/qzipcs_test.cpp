// ipcs end to end: kernel tables as a tree over /proc/sysvipc and limit files
// bound over those of /proc/sys/kernel, in the run's private mount namespace.
#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "sysvipc_fixture.hpp"

namespace {

namespace ft = fenko::testing;
using sysvipc_fixture::kMsg;
using sysvipc_fixture::kSem;
using sysvipc_fixture::kTables;

// Expected output is compared byte for byte, so the leading line feed and the trailing blanks in
// these strings matter. A title is printed even when its table has no rows.
const std::string kShmTitle =
    "\n------ Shared Memory Segments --------\n"
    "key          shmid      owner      size         nattch  \n";
// Columns are padded to 12, 10, 10, 12 and 8 characters with one blank between them. The 13-digit
// key is longer than its column and is not cut, so it pushes the rest of its row one place to the
// right.
const std::string kShmRows =
    "0            0          0          4096         0       \n"
    "1234567890123 98304      1000       2000000      2       \n"
    "5            10         666        1536         3       \n";
const std::string kShmHuman =
    "0            0          0          4.0K         0       \n"
    "1234567890123 98304      1000       1.9M         2       \n"
    "5            10         666        1.5K         3       \n";
const std::string kSemTitle =
    "\n------ Semaphore Arrays --------\n"
    "key          semid      owner      nsems   \n";
const std::string kSemRows =
    "0            0          0          2       \n"
    "42           1          1000       250     \n";
const std::string kMsgTitle =
    "\n------ Message Queues --------\n"
    "key          msqid      owner      used-bytes   messages\n";
const std::string kMsgRows =
    "0            0          0          0            0       \n"
    "7            3          1000       5000000      12      \n";
// Zero has no decimal and takes the unit B. 5000000 / 1048576 = 4.768 becomes 4.8M, so the value
// is rounded to the nearest tenth, not cut.
const std::string kMsgHuman =
    "0            0          0          0B           0       \n"
    "7            3          1000       4.8M         12      \n";

// This must stay below the strings it joins: globals of one file are initialised from top to
// bottom, and above them it would join strings that are not yet built.
const std::string kAll = kShmTitle + kShmRows + kSemTitle + kSemRows + kMsgTitle + kMsgRows;

// A run with these tables (a table left out is missing) and limit files.
ft::RunOptions tables(std::map<std::string, std::string> files,
                      std::map<std::string, std::string> limits = {}) {
  ft::RunOptions o;
  o.trees["/proc/sysvipc"] = std::move(files);
  // Each limit is bound as a file of its own, "shmmni" at /proc/sys/kernel/shmmni for example.
  // With no limits given, nothing is bound there.
  for (const auto& [name, text] : limits) o.files["/proc/sys/kernel/" + name] = text;
  return o;
}

// Binding over /proc needs root, so the check sits in SetUp and covers every TEST_F. The option
// tests at the end bind nothing and use plain TEST.
class Ipcs : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

// Each case holds a name, the arguments, then the expected stdout, stderr and exit status.
// Sections come in a fixed order whatever the order of the options. The summary has another order,
// messages first, and ignores -m. It counts 4 queues, 5 segments and 3 arrays where the lists show
// 2, 3 and 2 rows, so its counts are not those of the printed rows.
TEST_F(Ipcs, Lists) {
  ft::expect_cases(
      "qzipcs",
      {
          {"no option: all three", {}, kAll, "", 0},
          {"-a", {"-a"}, kAll, "", 0},
          {"-a with -m: all three", {"-m", "--all"}, kAll, "", 0},
          {"-m", {"-m"}, kShmTitle + kShmRows, "", 0},
          {"-s", {"--semaphores"}, kSemTitle + kSemRows, "", 0},
          {"-q", {"--queues"}, kMsgTitle + kMsgRows, "", 0},
          {"-q -s: semaphores first", {"-q", "-s"}, kSemTitle + kSemRows + kMsgTitle + kMsgRows, "", 0},
          {"-q -m", {"-q", "-m"}, kShmTitle + kShmRows + kMsgTitle + kMsgRows, "", 0},
          {"-H", {"-H"}, kShmTitle + kShmHuman + kSemTitle + kSemRows + kMsgTitle + kMsgHuman, "", 0},
          {"-H -q", {"--human", "-q"}, kMsgTitle + kMsgHuman, "", 0},
          {"-u with -m: the summary",
           {"-m", "-u"},
           "\n------ Messages: Status --------\nqueues: 4\n"
           "\n------ Shared Memory: Status --------\nsegments: 5\n"
           "\n------ Semaphore: Status --------\narrays: 3\n",
           "",
           0},
      },
      tables(kTables));
}

TEST_F(Ipcs, TableVariants) {
  struct Case {
    std::string name;
    // Table name to content. A name left out means that the file does not exist, which differs
    // from an empty file.
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string out;
  };
  // Serves both missing tables and tables with a header alone: the header line is not counted, and
  // a missing file counts as 0 without an error.
  const std::string header_only_summary =
      "\n------ Messages: Status --------\nqueues: 0\n"
      "\n------ Shared Memory: Status --------\nsegments: 0\n"
      "\n------ Semaphore: Status --------\narrays: 0\n";
  // The rows show which fields are used. In "1 2 600 10 1 1 4 55" the size is field 4, nattch
  // field 7 and the owner field 8; with seven fields the owner falls back to field 3, 600.
  // Semaphore rows print field 5 before field 4. One byte that is not UTF-8 empties its whole
  // table, even the sound row before it, and leaves the other tables alone. For -H, "+1024" counts
  // as a number and "-5" does not.
  const std::vector<Case> cases = {
      {"missing tables", {}, {}, kShmTitle + kSemTitle + kMsgTitle},
      {"missing tables: counts of 0", {}, {"-u"}, header_only_summary},
      {"header only",
       {{"shm", "key shmid\n"}, {"sem", "key\n"}, {"msg", "key"}},
       {},
       kShmTitle + kSemTitle + kMsgTitle},
      {"header only: counts of 0",
       {{"shm", "key\n"}, {"sem", "key\n"}, {"msg", "key\n"}},
       {"-u"},
       header_only_summary},
      {"not UTF-8: empty",
       {{"shm", "key\n0 0 644 1 1 1 0 0\n\xff\n"}, {"sem", kSem}, {"msg", kMsg}},
       {"-m", "-u"},
       "\n------ Messages: Status --------\nqueues: 4\n"
       "\n------ Shared Memory: Status --------\nsegments: 0\n"
       "\n------ Semaphore: Status --------\narrays: 3\n"},
      {"seven fields: perms as owner, eight: uid, six: skipped",
       {{"shm", "key\n1 2 600 10 1 1 4\n1 2 600 10 1 1 4 55\n1 2 600 10 1 1\n"}},
       {"-m"},
       kShmTitle + "1            2          600        10           4       \n"
                   "1            2          55         10           4       \n"},
      {"-H: a size that is not a number stands as it is",
       {{"shm", "key\n1 2 600 lots 1 1 4 0\n1 2 600 +1024 1 1 4 0\n"}, {"msg", "key\n1 2 600 -5 0 0 0 0\n"}},
       {"-H", "-m", "-q"},
       kShmTitle +
           "1            2          0          lots         4       \n"
           "1            2          0          1.0K         4       \n" +
           kMsgTitle + "1            2          0          -5           0       \n"},
      {"long values push the row, nothing is cut",
       {{"sem", "key\n123456789012345 12345678901 x 123456789 abcdefghijkl\n"}},
       {"-s"},
       kSemTitle + "123456789012345 12345678901 abcdefghijkl 123456789\n"},
      {"white space of every kind separates fields",
       {{"sem", "key\n\t1\u00a02\u30003 4\u20285 \r\n"}},
       {"-s"},
       kSemTitle + "1            2          5          4       \n"},
  };
  for (const auto& c : cases) {
    // The cases share the same assertion lines, so a failure can be told apart just by this name.
    SCOPED_TRACE(c.name);
    ft::RunOptions o = tables(c.files);
    o.args = c.args;
    // Every variant must leave stderr empty and exit with 0, missing and unreadable tables
    // included.
    ft::expect_result(ft::run("qzipcs", o), c.out, "", 0);
  }
}

// The limits report with these values; the semaphore lines (arrays, per
// array, system wide, per semop call) only when `sem` is given.
struct Limits {
  // Kept as text because a report may hold "unknown", an empty value or a word taken straight from
  // the file.
  std::string shmmni, seg_kib, shmall;
  // The order is that of the report, not of the kernel's file, where the number of arrays comes
  // last.
  std::optional<std::array<std::string, 4>> sem;
  std::string msgmni, msgmax, msgmnb;
};
std::string limits_report(const Limits& l) {
  std::string text = "\n------ Shared Memory Limits --------\nmax number of segments = " + l.shmmni +
                     "\nmax seg size (kbytes)  = " + l.seg_kib +
                     "\nmax total shared memory (pages) = " + l.shmall +
                     "\n\n------ Semaphore Limits --------\n";
  // The title above already ends its line, so without semaphore numbers the report goes straight
  // on to the blank line before the message queues.
  if (l.sem)
    text += "max number of arrays = " + (*l.sem)[0] + "\nmax semaphores per array = " + (*l.sem)[1] +
            "\nmax semaphores system wide = " + (*l.sem)[2] + "\nmax ops per semop call = " + (*l.sem)[3] +
            "\n";
  return text + "\n------ Message Queue Limits --------\nmax queues system wide = " + l.msgmni +
         "\nmax size of message (bytes) = " + l.msgmax + "\ndefault max size of queue (bytes) = " + l.msgmnb +
         "\n";
}

TEST_F(Ipcs, Limits) {
  // The blanks around shmall and the tabs in sem check that values are trimmed and split. shmmax
  // is 1024 * 1024 + 1023, the largest size that still rounds down to 1024 KiB.
  const std::map<std::string, std::string> files = {
      {"shmmni", "4096\n"},      {"shmmax", "1049599\n"},
      {"shmall", " 2097152 \n"}, {"sem", "32000\t1024000000\t500\t128\n"},
      {"msgmni", "32000\n"},     {"msgmax", "8192\n"},
      {"msgmnb", "16384\n"},
  };
  // The sem file reads 32000, 1024000000, 500, 128. Its fourth number moves to the front here, as
  // the report begins with the number of arrays.
  const Limits limits = {"4096",  "1024", "2097152", {{"128", "32000", "1024000000", "500"}},
                         "32000", "8192", "16384"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> changed;  // files other than those above
    Limits report;
  };
  // Edits a copy, so each case states just its differences and the shared limits stay as they are
  // for the next one.
  const auto with = [&limits](auto change) {
    Limits l = limits;
    change(l);
    return l;
  };
  // -l wins over the other options, -u and -a included. 1048576 / 1024 is exactly 1024, so that
  // case expects the same report as 1049599.
  const std::vector<Case> cases = {
      {"-l", {"-l"}, {}, limits},
      {"-l with every other option", {"-a", "-m", "-s", "-q", "-H", "-u", "--limits"}, {}, limits},
      {"a segment size rounded down to KiB", {"-l"}, {{"shmmax", "1048576"}}, limits},
      {"unreadable files: unknown, too few semaphore numbers: the title alone",
       {"-l"},
       {{"shmmax", "\xff\n"}, {"sem", "32000 1024000000 500\n"}, {"msgmax", "\xfe"}, {"shmmni", ""}},
       with([](Limits& l) {
         // An empty file is readable and gives an empty value; "unknown" is for content that is
         // not UTF-8.
         l.shmmni = "";
         l.seg_kib = "unknown";
         l.sem.reset();
         l.msgmax = "unknown";
       })},
      {"a segment size that is not a number stands as it is",
       {"-l"},
       {{"shmmax", "lots\n"}, {"sem", "\xff"}},
       with([](Limits& l) {
         // The word is printed as it stands, without the division by 1024.
         l.seg_kib = "lots";
         l.sem.reset();
       })},
      {"more than four semaphore numbers", {"-l"}, {{"sem", " 1 2\u00a03 4 5\n"}}, with([](Limits& l) {
         // From "1 2 3 4 5" the fourth number is the array count, the first three follow in order
         // and the fifth is ignored.
         l.sem = {{"4", "1", "2", "3"}};
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = files;
    for (const auto& [name, text] : c.changed) changed[name] = text;
    // The tables are bound too, so the case with every option would show their rows if -l did not
    // take over.
    ft::RunOptions o = tables(kTables, changed);
    o.args = c.args;
    ft::expect_result(ft::run("qzipcs", o), limits_report(c.report), "", 0);
  }
}

TEST_F(Ipcs, LimitsOfANewIpcNamespace) {
  // The kernel's defaults, read from its own files.
  ft::RunOptions o;
  // A new IPC namespace starts with the kernel's defaults, so settings tuned on the host do not
  // reach this test. No file is bound here.
  o.new_namespaces = CLONE_NEWIPC;
  o.args = {"-l"};
  // The default shmmax equals shmall, 18446744073692774399, which is 2^64 - 1 - 2^24. Divided by
  // 1024 and rounded down it gives 18014398509465599. Both exceed the signed 64-bit range, so the
  // program has to read them as unsigned.
  ft::expect_result(ft::run("qzipcs", o),
                    limits_report({"4096",
                                   "18014398509465599",
                                   "18446744073692774399",
                                   {{"32000", "32000", "1024000000", "500"}},
                                   "32000",
                                   "8192",
                                   "16384"}),
                    "", 0);
}

TEST(IpcsOptions, HelpAndUsage) {
  ft::expect_help("qzipcs",
                  "Show information on IPC facilities\n\n"
                  "Usage: qzipcs [OPTIONS]\n\n"
                  "Options:\n"
                  "  -a, --all         Show all information (shared memory + semaphores + message queues)\n"
                  "  -m, --shmems      Show shared memory segments\n"
                  "  -s, --semaphores  Show semaphore arrays\n"
                  "  -q, --queues      Show message queues\n"
                  "  -H, --human       Show human-readable sizes\n"
                  "  -l, --limits      Show limits\n"
                  "  -u, --summary     Show summary\n"
                  "  -h, --help        Print help\n");
  // Each inner list is one command line: a stray operand, an unknown option, a value given to a
  // flag, and a flag used twice.
  ft::expect_usage_errors("qzipcs", {{"shm"}, {"-x"}, {"--all=1"}, {"-m", "-m"}});
}

}  // namespace
