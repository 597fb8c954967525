// Account fixtures: a copy of /etc for programs that read the account files
// and the user database, the IDs of a caller, and the identity probe that
// tests start in place of a shell.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing {

// The account files of an /etc copy. nsswitch.conf is always "files" only, so
// the C library's user and group database reads nothing but these files.
struct EtcFiles {
  std::string passwd;
  std::string shadow;
  std::string group;
  std::string gshadow;
  std::string shells;
};

// A directory of the test bound over /etc as a whole (a file bound over
// /etc/passwd could not be renamed over, and lock files must land in the
// copy). It holds passwd, shadow, group, gshadow, shells and nsswitch.conf;
// more files may be written into it. The directory is mode 0755 and its files
// 0644, so runs with other IDs reach them.
class EtcCopy {
 public:
  explicit EtcCopy(const EtcFiles& files);
  const std::string& path() const { return dir_.path(); }
  std::string file(std::string_view name) const { return dir_.file(name); }
  std::string write(std::string_view name, std::string_view content, mode_t mode = 0644) const {
    return dir_.write(name, content, mode);
  }
  // The file's content as it stands now (after a run changed it).
  std::string read(std::string_view name) const;
  // Fills in options.binds["/etc"].
  void bind(RunOptions& options) const;

 private:
  TempDir dir_;
};

// The IDs of a caller: real user `ruid` with effective and saved user
// `euid` (a set-user-ID install run by an ordinary user is ruid 4242, euid 0),
// the same for the groups, and the supplementary groups.
RunOptions::Ids caller_ids(uid_t ruid, uid_t euid, gid_t rgid, gid_t egid, std::vector<gid_t> groups = {});
// Every user and group ID `id`, no supplementary group.
RunOptions::Ids all_ids(uid_t id);

// The identity probe, a compiled program built with every test: started in
// place of a shell, it reports its argv, IDs, groups, some environment
// variables and the rest of its standard input (see identity_probe.cpp for
// the report), to the file named by PROBE_REPORT when that is set.
std::string identity_probe_path();

// A report of the probe, item by item.
struct ProbeReport {
  std::vector<std::string> argv;
  std::vector<unsigned> uid;  // real, effective, saved
  std::vector<unsigned> gid;
  std::vector<unsigned> groups;
  std::map<std::string, std::string> env;  // only the variables that are set
  bool stdin_terminal = false;
  std::string stdin_rest;
};
// Parses a report; a report that does not have the probe's form fails the
// test and gives an empty report.
ProbeReport parse_probe_report(std::string_view text);

// A file for the probe's report: made empty with mode 0666, so a probe that
// runs under any IDs can write it; `env_entry()` is "PROBE_REPORT=path".
class ProbeReportFile {
 public:
  ProbeReportFile();
  const std::string& path() const { return path_; }
  std::string env_entry() const { return "PROBE_REPORT=" + path_; }
  std::string text() const;
  ProbeReport report() const { return parse_probe_report(text()); }

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace fenko::testing
