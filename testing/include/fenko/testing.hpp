// The test support library: running the built programs, fixtures, private
// namespaces, the syscall fence, loop devices.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::testing {

// Absolute path of a built program ("qzaddpart") and of the directory that
// holds the programs under their command names.
std::string bin_path(std::string_view program);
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
struct FenceRule {
  std::string syscall;                        // "swapon", "ioctl", "syslog", ...
  std::optional<unsigned long> ioctl_request;
  int error = 0;
  // What to copy from the caller's memory into the record:
  int string_arg = -1;                        // index of a C-string argument (a path)
  int buffer_arg = -1;                        // index of a pointer argument...
  std::size_t buffer_len = 0;                 // ...and how many bytes it points at
};

struct FencedCall {
  std::string syscall;
  std::uint64_t args[6] = {};
  std::string text;                           // the string_arg, if any
  std::vector<std::uint8_t> buffer;           // the buffer_arg bytes, if any
};

struct RunOptions {
  std::vector<std::string> args;              // after argv[0]
  std::optional<std::string> argv0;           // default: the program's path
  // The whole environment. Default: PATH pointing at an empty directory, LC_ALL=C,
  // NO_COLOR=1.
  std::optional<std::vector<std::string>> env;
  std::string stdin_data;                     // fed through a pipe
  bool stdin_closed = false;                  // run with descriptor 0 closed
  bool stdout_closed = false;                 // run with descriptor 1 closed
  std::optional<std::string> stdin_file;      // stdin opened from this path instead
  std::optional<std::string> cwd;
  std::chrono::milliseconds timeout{20000};

  // A pseudo-terminal as standard input, output and error (rows, cols).
  bool pty = false;
  unsigned short rows = 24, cols = 80;

  // Private mount namespace fixtures, set up in the child only:
  // bind a file with this content over an existing system file...
  std::map<std::string, std::string> files;   // "/proc/swaps" -> content
  // ...or a fresh tmpfs over an existing directory, filled with these entries
  // (relative path -> content; a relative path ending in "/" is a directory,
  // and content starting with "->" makes a symbolic link to the rest).
  std::map<std::string, std::map<std::string, std::string>> trees;

  std::vector<FenceRule> fence;               // installed right before exec
  bool drop_privileges = false;               // setgroups({}), gid and uid 65534
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;                            // exit status, or -1 when signalled
  int signal = 0;
  bool timed_out = false;
  std::vector<FencedCall> fenced;             // calls stopped by the fence, in order
};

RunResult run(std::string_view program, const RunOptions& options = {});
RunResult run(std::string_view program, std::vector<std::string> args);
// Runs a path that is not one of the built programs (a fixture script).
RunResult run_path(const std::string& path, const RunOptions& options);

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes a file (mode 0644 unless given) and returns its path.
  std::string write(std::string_view name, std::string_view content, mode_t mode = 0644) const;

 private:
  std::string path_;
};

// Image files.
std::string read_bytes(const std::string& path, std::uint64_t offset = 0, std::size_t len = SIZE_MAX);
void write_bytes(const std::string& path, std::uint64_t offset, std::string_view bytes);
void make_sparse(const std::string& path, std::uint64_t size);
// A file of `size` bytes whose byte at offset i is a fixed function of i and the seed.
void make_patterned(const std::string& path, std::uint64_t size, std::uint32_t seed = 1);
std::string pattern_bytes(std::uint64_t offset, std::size_t len, std::uint32_t seed = 1);

// A loop device over an image file, attached with LOOP_CTL_GET_FREE and
// LOOP_CONFIGURE (autoclear) and detached when it goes. Tests that use one hold
// the suite's block-device lock for their whole run.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool partscan = false, bool read_only = false);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }   // "/dev/loopN"
  std::string name() const;                           // "loopN"

 private:
  int fd_ = -1;
  std::string path_;
};

// True when the test runs as root with the kernel features the fixtures need
// (mount namespaces, loop devices); tests that need them skip otherwise.
bool have_root();
bool have_loop_devices();

}  // namespace fenko::testing
