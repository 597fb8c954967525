// Running the built programs: each run in a forked child with its own
// standard descriptors and, on request, a private mount namespace with fixture
// files and trees, a pseudo-terminal, dropped privileges and a syscall fence.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing/fixtures.hpp"

namespace fenko::testing {

// Absolute path of a built program ("qzaddpart") and of the directory that
// holds the programs under their command names. The path is that of the file
// a run executes: see reachable_path.
std::string bin_path(std::string_view program);
// The file to execute for the program at `path`. When other users cannot
// reach it (a directory above it lacks the search bit for others, as with a
// checkout in a home of mode 0700), a copy every user can execute: mode 0755
// under the program's own file name, in a directory of mode 0755 under /tmp
// (one per directory of originals, made once per test process and removed
// at its end); otherwise `path` itself. bin_path() and identity_probe_path()
// return through it, so a run as another user or in a new user namespace,
// a path handed to a shell and a comparison with /proc/PID/exe all name the
// file that is executed.
std::string reachable_path(const std::string& path);
std::string commands_dir();
std::string source_dir();
bool sanitized_build();

// Every built program: {binary, command name or "-"}.
struct ProgramName {
  std::string_view binary;
  std::string_view command;
};
const std::vector<ProgramName>& all_programs();

// A system call the fence stops. The call returns -error (or 0 when error is
// 0) without reaching the kernel. `ioctl_request` narrows an ioctl rule to one
// request. Calls that were stopped are recorded in RunResult::fenced.
//
// The fence is a seccomp filter that the child installs right before exec;
// the stopped calls are answered by the test process (seccomp user
// notification), which also copies the arguments asked for. It works for
// normal and sanitizer builds; a fence that cannot be installed fails the
// test and the program never runs. Names are the C library's SYS_ names.
// Examples:
//   {.syscall = "swapon", .error = 0, .string_arg = 0}          path in .text
//   {.syscall = "swapoff", .error = EINVAL, .string_arg = 0}
//   {.syscall = "ioctl", .ioctl_request = BLKDISCARD, .error = 0,
//    .buffer_arg = 2, .buffer_len = 16}                          range in .buffer
//   {.syscall = "syslog", .error = 0}                             args[0] = action
//   {.syscall = "syslog", .error = 0, .buffer_arg = 1, .reply = "<6>x\n"}
//                                              the call's buffer gets the bytes
// Still give fenced runs only targets the kernel would refuse anyway.
struct FenceRule {
  std::string syscall;  // "swapon", "ioctl", "syslog", ...
  std::optional<unsigned long> ioctl_request;
  int error = 0;
  // What to copy from the caller's memory into the record:
  int string_arg = -1;         // index of a C-string argument (a path)
  int buffer_arg = -1;         // index of a pointer argument...
  std::size_t buffer_len = 0;  // ...and how many bytes it points at
  // A reply (error 0 only): these bytes are written into the caller's memory
  // at the pointer argument `buffer_arg` while the call waits (after the
  // record's copy), and the call returns their count. When they cannot be
  // written there, the call fails with EFAULT. The test makes sure the
  // caller's buffer holds them.
  std::optional<std::string> reply;
};

struct FencedCall {
  std::string syscall;
  std::uint64_t args[6] = {};
  std::string text;                  // the string_arg, if any
  std::vector<std::uint8_t> buffer;  // the buffer_arg bytes, if any
};

// A pseudo-terminal that the test makes for a run with `private_devpts`.
struct Terminal {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0620;
  bool raw = true;       // cfmakeraw: the bytes written arrive at the master as they are
  bool stopped = false;  // output stopped (tcflow TCOOFF): a write to it waits, or fails with EAGAIN
};

// What became of one Terminal by the end of the run.
struct TerminalResult {
  std::string name;    // "/dev/pts/N", as the program saw it
  std::string output;  // everything written to the terminal
  mode_t mode = 0;     // permission bits of the terminal at the end
  uid_t owner = 0;
  gid_t group = 0;
};

struct RunOptions {
  std::vector<std::string> args;     // after argv[0]
  std::optional<std::string> argv0;  // default: the program's path
  // The whole environment. Default: PATH pointing at an empty directory, LC_ALL=C,
  // NO_COLOR=1 (sanitizer builds add ASAN_OPTIONS, UBSAN_OPTIONS and
  // LSAN_OPTIONS when the test process has them).
  std::optional<std::vector<std::string>> env;
  std::string stdin_data;                 // fed through a pipe, closed after the last byte
  bool stdin_closed = false;              // run with descriptor 0 closed
  bool stdout_closed = false;             // run with descriptor 1 closed
  bool stdout_reader_gone = false;        // descriptor 1 a pipe whose reader is already closed
  std::optional<std::string> stdin_file;  // stdin opened from this path instead
  // Standard output opened for writing on this existing path instead (such
  // as "/dev/full", where every write fails with ENOSPC); RunResult::out then
  // stays empty. Not with pty, stdout_closed or stdout_reader_gone.
  std::optional<std::string> stdout_file;
  std::optional<std::string> cwd;            // set after the namespace fixtures are in place
  std::chrono::milliseconds timeout{20000};  // then the process group is killed
  // SIGCHLD ignored at exec, as a caller may leave it: the program's
  // children are then reaped by the kernel and a wait finds none.
  bool sigchld_ignored = false;

  // A pseudo-terminal as standard input, output and error (rows, cols); the
  // program is a session leader with it as controlling terminal. Everything
  // it writes arrives in RunResult::out, in the terminal's default cooked
  // mode: "\n" comes out as "\r\n", and stdin_data, written to the terminal
  // at once, is echoed into out (usually before the program's first output).
  // End of input is "\x04" at the start of a line.
  bool pty = false;
  unsigned short rows = 24, cols = 80;

  // Private mount namespace fixtures, set up in the child only (it unshares
  // its mount namespace and makes every mount private first); any failed step
  // ends the child before the program runs, and the test fails.
  //
  // `files`: a file with this content bound over an existing file. The target
  // is resolved in the child, whose pid the program keeps, so
  //   files["/proc/self/mounts"] (or "/proc/mounts", a link to it) is the
  //   mount table the program reads through either name;
  //   files["/proc/swaps"], files["/proc/interrupts"], files["/etc/fstab"]
  //   replace those files.
  // The target must exist (to add a file to a directory, use `trees`).
  std::map<std::string, std::string> files;  // "/proc/swaps" -> content
  // `trees`: a fresh tmpfs over an existing directory, filled with these
  // entries (relative path -> content; a relative path ending in "/" is a
  // directory, content starting with "->" makes a symbolic link to the rest;
  // missing parent directories are made). Trees go up before files, so a file
  // may be bound over an entry of a tree. Never put a tree over /proc itself
  // or /proc/self: only over leaf directories such as /proc/sys/dev,
  // /sys/block, /sys/class/block, /dev or /etc.
  std::map<std::string, std::map<std::string, std::string>> trees;
  // `binds`: a path the test owns bound over an existing path of the same
  // kind, target -> source: a regular file (the test may rewrite it in place
  // while the program runs), a directory or an executable. Binds go up with
  // the files, after the trees. The source must be reachable by the program's
  // user (see drop_privileges).
  std::map<std::string, std::string> binds;  // "/proc/interrupts" -> "/tmp/.../interrupts"
  // `mounts`: an empty tmpfs over an existing directory, mounted with this
  // source name, target -> source, so the real mount table of the namespace
  // holds a line with the source and the mount point as the test chose them.
  // Mounts go up after the trees (a target may lie in a tree) and before the
  // files and binds.
  std::map<std::string, std::string> mounts;  // "/tmp/.../dir" -> "/dev/zz"
  // The child enters the mount namespace of this process (setns through
  // /proc/{pid}/ns/mnt) instead of making one of its own, so the program sees
  // the fixtures of a program started before with start() while that one
  // runs. Not together with files, trees, binds or mounts.
  std::optional<pid_t> mount_namespace_of;

  // A devpts instance of the run's own (newinstance, mode=0620,
  // ptmxmode=0666) on /dev/pts in the private mount namespace, with its
  // /dev/pts/ptmx bound over /dev/ptmx: only terminals made for the run exist
  // there, and a terminal the program makes through /dev/ptmx is one of them.
  // The run's own terminal (`pty`, or a PtySession) is /dev/pts/0, and
  // `terminals` follow in order (from /dev/pts/0 when there is none).
  // `stdin_terminal`, an index into `terminals`, makes that terminal standard
  // input (not with `pty`, `stdin_file` or `stdin_closed`). The results, in
  // RunResult::terminals, are read while the program runs (a PtySession reads
  // them when it waits) and once more when it has ended.
  bool private_devpts = false;
  std::vector<Terminal> terminals;
  int stdin_terminal = -1;

  // New namespaces of these kinds (CLONE_NEWIPC, CLONE_NEWUTS, CLONE_NEWNET,
  // or'ed), unshared by the child first, before the mount fixtures. The child
  // checks that the link of each under /proc/self/ns changed; one that did
  // not is a harness failure. Objects the program makes there (IPC objects, a
  // host name) go with the namespace when the program ends.
  int new_namespaces = 0;

  std::vector<FenceRule> fence;  // installed right before exec
  // setgroups({}), gid and uid 65534 right before exec. The fixtures the
  // program must reach have to be accessible to that user (TempDir is mode 0755, its files 0644
  // unless written with another mode).
  bool drop_privileges = false;
  // Real, effective and saved user and group IDs and the supplementary
  // groups, set right before exec (after the namespace fixtures and the
  // descriptors): setgroups, setresgid, setresuid. Not with drop_privileges.
  struct Ids {
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    std::vector<gid_t> groups;
  };
  std::optional<Ids> ids;

  // The child's umask, set right before exec (default: the test's own).
  std::optional<mode_t> umask;
  // A limit on the size of the files the program writes (RLIMIT_FSIZE, in
  // bytes), with SIGXFSZ ignored: a write past it fails with EFBIG instead of
  // ending the program. Set right before exec, after the fixtures are up.
  std::optional<std::uint64_t> file_size_limit;
  // A limit on the program's address space (RLIMIT_AS, in bytes), set right
  // before exec: an allocation past it fails as on a machine out of memory.
  // AddressSanitizer reserves far more address space than such a limit
  // allows, so tests that use it skip in sanitizer builds (sanitized_build()).
  std::optional<std::uint64_t> address_space_limit;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when signalled
  int signal = 0;
  bool timed_out = false;
  std::vector<FencedCall> fenced;  // calls stopped by the fence, in order
  // The child's peak resident size in KiB (ru_maxrss from wait4): the most it
  // held at any time, the moments between the fork and the exec included.
  long peak_rss_kib = 0;
  std::vector<TerminalResult> terminals;  // one per RunOptions::terminals
};

// Runs a built program (bin_path(program)). A failure of the harness itself
// (set-up in the child, the program missing, the fence not confirmed) is
// reported as a test failure (ADD_FAILURE, status 125 and the message
// "fenko-testing: setup failed: ..." at the end of err); wrong options throw.
//
// chcpu and rtcwake (qzchcpu, qzrtcwake, or a link to either) never start
// unless /sys/devices/system/cpu, /sys/class and /sys/power are each on a
// tmpfs in the child once the fixtures are up (`trees`, see hardware.hpp);
// otherwise the run is such a harness failure, whatever the test asked for.
RunResult run(std::string_view program, const RunOptions& options = {});
RunResult run(std::string_view program, std::vector<std::string> args);
// Runs a path that is not one of the built programs (a fixture script).
RunResult run_path(const std::string& path, const RunOptions& options);

// A program started in the background, such as a server the test talks to
// while it runs: the file at `path` (bin_path("qzNAME") for a built program). The options are those of run()
// except stdin_data, pty and fence, which are refused; standard input is /dev/null unless stdin_file names
// another file, and standard output and error go to files that wait() reads. The constructor returns once the
// program has been executed, so its namespace and fixtures are up. The process is killed by its pid (SIGKILL)
// and reaped when the object goes, unless it has been waited for.
class Started {
 public:
  Started(const std::string& path, const RunOptions& options);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the program ends by itself, for at most `timeout`, then kills
  // it (timed_out); what it wrote and how it ended.
  RunResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Sends the signal, then waits as above.
  RunResult stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  TempDir dir_;  // the files of standard output and error
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
};

// True when the test runs as root with the kernel features the fixtures need
// (mount namespaces); tests that need them skip otherwise.
bool have_root();

}  // namespace fenko::testing
