// ipcmk end to end. Every run makes its objects in a new IPC namespace of its
// own (RunOptions::new_namespaces), which goes with them when the run ends;
// runs that look at the objects afterwards are shell scripts that call ipcmk
// and then ipcs, lsipc or read the kernel's table in that same namespace.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

namespace ft = fenko::testing;

// A new namespace starts without objects, so ids count from 0 and the tests can expect exact
// numbers.
ft::RunOptions in_new_ipc_namespace() {
  ft::RunOptions o;
  o.new_namespaces = CLONE_NEWIPC;
  return o;
}

// /bin/sh running `script` in a new IPC namespace; "ipcmk", "ipcs" and
// "lsipc" in it stand for the built programs.
ft::RunResult script(const std::string& text, ft::RunOptions o = in_new_ipc_namespace()) {
  // Single quotes keep a path with blanks as one word of the shell.
  const auto quoted = [](const char* program) { return "'" + ft::bin_path(program) + "'"; };
  o.args = {"-c", ft::with_paths(text, {{"@ipcmk", quoted("qzipcmk")},
                                        {"@ipcs", quoted("qzipcs")},
                                        {"@lsipc", quoted("qzlsipc")}})};
  return ft::run_path("/bin/sh", o);
}

class Ipcmk : public ::testing::Test {
 protected:
  // Making a namespace needs root, so without it the tests of this fixture are skipped.
  void SetUp() override { skip_unless_root(); }
};

// The objects are made in a fixed order, segment, semaphores, queue, whatever the order of the
// options. The first failure ends the run with status 1, and the lines of what was already made
// stay printed.
TEST_F(Ipcmk, Runs) {
  const std::string limit = "ipcmk: cannot create semaphore: Invalid argument (os error 22)\n";
  // "-M 4096 -S 0 -Q" shows the order: the segment is made and printed, the count 0 is refused,
  // and the queue is never tried. 4294967295 still passes the option parser but is refused with
  // the same error as 100000, which is over the kernel's limit for one array.
  ft::expect_cases(
      "qzipcmk",
      {
          {"one of each, ids from 0",
           {"-Q", "-S", "2", "-M", "4096"},
           "Shared memory id: 0\nSemaphore id: 0\nMessage queue id: 0\n",
           "",
           0},
          {"-Q alone", {"--queue"}, "Message queue id: 0\n", "", 0},
          {"two semaphores and a segment",
           {"-S", "+1", "--shmem=1"},
           "Shared memory id: 0\nSemaphore id: 0\n",
           "",
           0},
          {"no resource type", {}, "", "ipcmk: no resource type specified (use -M, -S, or -Q)\n", 1},
          {"no resource type comes before the mode",
           {"-p", "8"},
           "",
           "ipcmk: no resource type specified (use -M, -S, or -Q)\n",
           1},
          {"-M 0: refused by the kernel",
           {"-M", "0", "-Q"},
           "",
           "ipcmk: cannot create shared memory: Invalid argument (os error 22)\n",
           1},
          {"-S 0 after a made segment",
           {"-M", "4096", "-S", "0", "-Q"},
           "Shared memory id: 0\n",
           "ipcmk: number of semaphore elements must be > 0\n",
           1},
          {"too many semaphores", {"-S", "100000", "-Q"}, "", limit, 1},
          {"a count beyond the kernel's type", {"-S", "4294967295"}, "", limit, 1},
          {"a segment, then too many semaphores",
           {"-M", "1", "-S", "32001"},
           "Shared memory id: 0\n",
           limit,
           1},
      },
      in_new_ipc_namespace());
}

// The mode is checked before anything is made: all three types are requested, and ipcs then counts
// 0 of each in the same namespace.
TEST_F(Ipcmk, InvalidModesMakeNothing) {
  // "77777777777" is 2^33 - 1 and does not fit 32 bits. Signs, blanks, base prefixes and digits
  // outside ASCII are refused too.
  for (const std::string mode : {"0o644", "8", "-644", "+644", " 644", "644 ", "0x1", "77777777777", "٦٤٤"}) {
    SCOPED_TRACE(mode);
    // The mode is joined with "=" so that "-644" is not taken for an option, and quoted so that
    // blanks reach the program. ipcmk's status is echoed because the script's own status is that
    // of ipcs.
    const auto r = script("@ipcmk -M 1 -S 1 -Q --mode='" + mode + "'; echo \"status $?\"; @ipcs -u");
    ft::expect_result(r,
                      "status 1\n"
                      "\n------ Messages: Status --------\nqueues: 0\n"
                      "\n------ Shared Memory: Status --------\nsegments: 0\n"
                      "\n------ Semaphore: Status --------\narrays: 0\n",
                      "ipcmk: invalid mode '" + mode + "'\n", 0);
  }
}

// The permission bits the kernel keeps for a segment made with these
// arguments: the perms field of its row in /proc/sysvipc/shm.
std::string perms_of_made_segment(const std::vector<std::string>& mode_args) {
  std::string args;
  // Each argument is quoted, so an empty or unusual one still arrives as one word.
  for (const auto& a : mode_args) args += " '" + a + "'";
  // The table is copied by the shell's own read and echo. The && leaves the output empty when
  // ipcmk fails, which the line count below detects.
  const auto r = script("@ipcmk -M 1" + args +
                        " >/dev/null && while IFS= read -r l; do echo \"$l\"; done </proc/sysvipc/shm");
  EXPECT_EQ(r.err, "");
  const auto lines = fenko::lines_of(r.out);
  // One heading and one row are expected in the fresh namespace. Otherwise the text returned
  // matches no mode, so the caller's comparison fails and shows the output.
  if (lines.size() != 2) return "no segment: " + r.out;
  const auto fields = fenko::split_white(lines[1]);
  // A row starts with key, shmid and perms, so the permissions are field 2.
  return std::string(fields.size() > 2 ? fields[2] : lines[1]);
}

// Modes are octal with any number of leading zeros, and an empty one counts as 0.
TEST_F(Ipcmk, Modes) {
  struct Case {
    std::vector<std::string> args;
    std::string perms;
  };
  // The kernel keeps the low nine bits: 1777 becomes 777, and so does 37777777777, which is 2^32 -
  // 1 and the largest value that fits 32 bits.
  const std::vector<Case> cases = {
      {{}, "644"},
      {{"-p", "0644"}, "644"},
      {{"-p", "644"}, "644"},
      {{"--mode", "000644"}, "644"},
      {{"-p", "600"}, "600"},
      {{"-p", "0"}, "0"},
      {{"-p", "00"}, "0"},
      {{"--mode="}, "0"},
      {{"-p1777"}, "777"},
      {{"-p", "7777"}, "777"},
      {{"-p", "37777777777"}, "777"},
      {{"-p", "0000000000000000000000000000000000000000000000000000000640"}, "640"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(perms_of_made_segment(c.args), c.perms);
  }
}

// Everything happens in one script, so both ipcmk calls and the listings share a namespace. The
// second call makes segment 1 and then fails on "-S 0", yet the segment stays and is listed by all
// three views. Mode and key play no part in the failure; the key column is 0 for every object.
TEST_F(Ipcmk, ObjectsAreListedAndStayAfterALaterFailure) {
  const auto r = script(
      "@ipcmk -M 4096 -S 3 -Q -p 600 && @ipcmk -M 1048576 -S 0; echo \"status $?\"; @ipcs; @ipcs -u; @lsipc "
      "-m");
  ft::expect_result(r,
                    "Shared memory id: 0\nSemaphore id: 0\nMessage queue id: 0\n"
                    "Shared memory id: 1\n"
                    "status 1\n"
                    "\n------ Shared Memory Segments --------\n"
                    "key          shmid      owner      size         nattch  \n"
                    "0            0          0          4096         0       \n"
                    "0            1          0          1048576      0       \n"
                    "\n------ Semaphore Arrays --------\n"
                    "key          semid      owner      nsems   \n"
                    "0            0          0          3       \n"
                    "\n------ Message Queues --------\n"
                    "key          msqid      owner      used-bytes   messages\n"
                    "0            0          0          0            0       \n"
                    "\n------ Messages: Status --------\nqueues: 1\n"
                    "\n------ Shared Memory: Status --------\nsegments: 2\n"
                    "\n------ Semaphore: Status --------\narrays: 1\n"
                    "--- Shared Memory Segments ---\n"
                    "KEY        SHMID      OWNER      SIZE       NATTCH\n"
                    "0          0          0          4096       0\n"
                    "0          1          0          1048576    0\n",
                    "ipcmk: number of semaphore elements must be > 0\n", 0);
}

// The shell's stdout has no reader and ipcmk inherits it, so its id lines are lost. The status and
// the listing go to stderr, which is still read, and show that all three objects were made with
// status 0.
TEST_F(Ipcmk, AClosedOutputPipeStopsNoObject) {
  ft::RunOptions o = in_new_ipc_namespace();
  o.stdout_reader_gone = true;
  const auto r = script("@ipcmk -M 1 -S 1 -Q; echo \"status $?\" >&2; @ipcs -u >&2", o);
  ft::expect_result(r, "",
                    "status 0\n"
                    "\n------ Messages: Status --------\nqueues: 1\n"
                    "\n------ Shared Memory: Status --------\nsegments: 1\n"
                    "\n------ Semaphore: Status --------\narrays: 1\n",
                    0);
}

// Here the options themselves are refused. 18446744073709551616 is 2^64 and 4294967296 is 2^32,
// each one more than the largest value accepted for its option. "-p -644" as two arguments is a
// usage error, whereas "--mode=-644" reaches the mode check above.
TEST_F(Ipcmk, UsageErrorsMakeNothing) {
  ft::expect_usage_errors("qzipcmk",
                          {{"-M", "x"},
                           {"-M", "-1"},
                           {"-M", "18446744073709551616"},
                           {"-S", "4294967296"},
                           {"-S", "1.5"},
                           {"-S", "-1"},
                           {"-p", "-644", "-Q"},
                           {"-Q", "extra"},
                           {"-Q", "-Q"},
                           {"-M"},
                           {"-Q", "-p", "\xff"}},
                          in_new_ipc_namespace());
}

// Outside the fixture, because printing help makes no object and needs neither root nor a
// namespace.
TEST(IpcmkOptions, Help) {
  ft::expect_help("qzipcmk",
                  "Create various IPC resources\n\n"
                  "Usage: qzipcmk [OPTIONS]\n\n"
                  "Options:\n"
                  "  -M, --shmem <SHMEM>          Create shared memory segment of given size (bytes)\n"
                  "  -S, --semaphore <SEMAPHORE>  Create semaphore array with given number of elements\n"
                  "  -Q, --queue                  Create message queue\n"
                  "  -p, --mode <MODE>            Permissions (octal, default 0644) [default: 0644]\n"
                  "  -h, --help                   Print help\n");
}

}  // namespace
