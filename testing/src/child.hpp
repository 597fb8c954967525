// The child's side of a run: everything it does between the fork and the
// exec, prepared by the parent before the fork so that the child allocates
// nothing.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fenko/files.hpp"

namespace fenko::testing::detail {

// The status of a child whose set-up failed; its message arrives on the
// report pipe.
constexpr int kSetupFailed = 125;

struct TreeEntry {
  enum Kind { kDir, kFile, kLink } kind;
  std::string path;     // absolute
  std::string content;  // file content or link target
};

struct Tree {
  std::string root;
  std::vector<TreeEntry> entries;
};

struct Bind {
  std::string source;
  std::string target;
};

struct TerminalPlan {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0620;
  bool raw = true;
  bool stopped = false;
};

// At most this many terminals of the test in one run.
constexpr std::size_t kMaxTerminals = 16;

struct ChildPlan {
  std::string path;
  std::vector<std::string> argv_storage;
  std::vector<std::string> env_storage;
  std::vector<char*> argv;
  std::vector<char*> envp;

  int new_namespaces = 0;  // CLONE_NEW* flags other than the mount namespace
  bool new_namespace = false;
  UniqueFd mount_namespace;  // entered instead of making a new one
  std::vector<Tree> trees;
  std::vector<Bind> binds;
  std::vector<Bind> mounts;   // a tmpfs named `source` over `target`
  std::vector<int> bind_fds;  // filled in by the child

  const std::string* cwd = nullptr;
  const std::string* stdin_file = nullptr;
  const std::string* stdout_file = nullptr;
  bool pty = false;
  bool pty_controlling = true;  // the pseudo-terminal becomes the controlling terminal
  std::string pty_slave;
  unsigned short rows = 24, cols = 80;
  // A devpts instance of the run's own; the terminals made there (the run's
  // own first, then `terminals`) are sent to the parent over `terminal_sock`
  // in one message: the own master, then each terminal's master and slave.
  bool private_devpts = false;
  std::vector<TerminalPlan> terminals;
  int stdin_terminal = -1;
  int terminal_sock = -1;
  int stdin_r = -1;
  int stdout_w = -1;
  int stderr_w = -1;
  int report_w = -1;
  bool stdin_closed = false;
  bool stdout_closed = false;
  bool stdout_reader_gone = false;  // made in the child (terminal runs)
  bool drop_privileges = false;
  bool sigchld_ignored = false;
  bool set_ids = false;
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  std::vector<gid_t> groups;
  bool hardware_guard = false;  // see guard.hpp
  bool set_umask = false;
  mode_t umask = 0;
  bool limit_file_size = false;
  std::uint64_t file_size_limit = 0;
  bool limit_address_space = false;
  std::uint64_t address_space_limit = 0;

  std::vector<sock_filter> filter;
  int fence_sock = -1;
};

// In the forked child: the namespace and its fixtures, the working directory,
// the standard descriptors, the privileges and the fence, then the exec. A
// failed step writes "fenko-testing: setup failed: ..." to the report pipe and
// ends the child with kSetupFailed.
// Throws std::invalid_argument unless `path` is absolute.
void check_absolute(const std::string& path, const char* what);
// A tree of RunOptions::trees, checked (never over /, /proc or /proc/self)
// and with the parent directories its entries need.
Tree plan_tree(const std::string& root, const std::map<std::string, std::string>& entries);

[[noreturn]] void child_main(ChildPlan& plan);

}  // namespace fenko::testing::detail
