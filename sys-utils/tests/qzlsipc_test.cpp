// lsipc end to end: kernel tables as a tree over /proc/sysvipc in the run's
// private mount namespace.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "sysvipc_fixture.hpp"

namespace {

namespace ft = fenko::testing;

// Columns are padded to 10 characters except the last, so these rows have no trailing blanks. The
// same tables give ipcs a third segment; lsipc needs eight fields for a row.
const std::string kShm =
    "--- Shared Memory Segments ---\n"
    "KEY        SHMID      OWNER      SIZE       NATTCH\n"
    "0          0          0          4096       0\n"
    "1234567890123 98304      1000       2000000    2\n";
// The kernel's lines as they stand, without its header.
std::string without_header(const std::string& table) {
  // Without a line feed, find gives npos and npos + 1 wraps to 0, so the table would come back
  // whole.
  return table.substr(table.find('\n') + 1);
}
// Semaphores and queues are passed through as the kernel wrote them; just the shared memory rows
// are laid out anew.
const std::string kSem = "--- Semaphore Arrays ---\n" + without_header(sysvipc_fixture::kSem);
const std::string kMsg = "--- Message Queues ---\n" + without_header(sysvipc_fixture::kMsg);

// Binding over /proc needs root; the option test below binds nothing and does not use this
// fixture.
class Lsipc : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

// The sections keep one order whatever the order of the options, and -J still gives plain text.
TEST_F(Lsipc, Sections) {
  ft::RunOptions o;
  o.trees["/proc/sysvipc"] = sysvipc_fixture::kTables;
  ft::expect_cases("qzlsipc",
                   {
                       {"no option: all three", {}, kShm + kSem + kMsg, "", 0},
                       {"-J changes nothing", {"-J"}, kShm + kSem + kMsg, "", 0},
                       {"all three named", {"-q", "--semaphores", "-m"}, kShm + kSem + kMsg, "", 0},
                       {"-q", {"--queues"}, kMsg, "", 0},
                       {"-s -m: shared memory first", {"-s", "--shmems"}, kShm + kSem, "", 0},
                       {"-q -J", {"-q", "--json"}, kMsg, "", 0},
                   },
                   o);
}

TEST_F(Lsipc, TableVariants) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    std::string out;
  };
  // Shared memory has its column line even without rows, while the other two sections show their
  // title alone.
  const std::string titles =
      "--- Shared Memory Segments ---\nKEY        SHMID      OWNER      SIZE       NATTCH\n"
      "--- Semaphore Arrays ---\n--- Message Queues ---\n";
  // In the last case the fields print in the order 1, 2, 8, 4, 7, and the ninth is ignored. The
  // 11-character values push their row, and the line of seven fields and the empty one give
  // nothing. In the semaphore section an empty line is kept. A byte that is not UTF-8 empties its
  // table, even when it stands in the header.
  const std::vector<Case> cases = {
      {"missing tables", {}, titles},
      {"header only", {{"shm", "key\n"}, {"sem", "key\n"}, {"msg", "key"}}, titles},
      {"not UTF-8",
       {{"shm", "k\n1 2 3 4 5 6 7 8\n\xff"}, {"sem", "k\n1\n\xc0\x80\n"}, {"msg", "\xff\n1\n"}},
       titles},
      {"carriage returns before line feeds go, spacing stays, empty lines are written, a last line "
       "keeps its carriage return",
       {{"sem", "key\r\n  a  b\t\r\n\r\n"}, {"msg", "key\n\nz\r"}},
       "--- Shared Memory Segments ---\nKEY        SHMID      OWNER      SIZE       NATTCH\n"
       "--- Semaphore Arrays ---\n  a  b\t\n\n--- Message Queues ---\n\nz\r\n"},
      {"shared memory: fewer than eight fields skipped, long values push",
       {{"shm", "key\n1 2 3 4 5 6 7\n\nk2345678901 i2345678901 3 s2345678901 5 6 n 0123456789 9\n"}},
       "--- Shared Memory Segments ---\nKEY        SHMID      OWNER      SIZE       NATTCH\n"
       "k2345678901 i2345678901 0123456789 s2345678901 n\n"
       "--- Semaphore Arrays ---\n--- Message Queues ---\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ft::RunOptions o;
    o.trees["/proc/sysvipc"] = c.files;
    // A missing or undecodable table is no error: stderr stays empty and the status is 0.
    ft::expect_result(ft::run("qzlsipc", o), c.out, "", 0);
  }
}

TEST(LsipcOptions, HelpAndUsage) {
  ft::expect_help("qzlsipc",
                  "Show information on IPC facilities\n\n"
                  "Usage: qzlsipc [OPTIONS]\n\n"
                  "Options:\n"
                  "  -m, --shmems      Show shared memory\n"
                  "  -s, --semaphores  Show semaphores\n"
                  "  -q, --queues      Show message queues\n"
                  "  -J, --json        JSON\n"
                  "  -h, --help        Print help\n");
  // -a is refused here although ipcs accepts it. A flag given twice or with a value is an error as
  // well.
  ft::expect_usage_errors("qzlsipc", {{"shm"}, {"-a"}, {"-J", "-J"}, {"--json=yes"}});
}

}  // namespace
