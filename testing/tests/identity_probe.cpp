// The identity probe: a program that tests start in place of a shell (an
// account's login shell, "sh" on a fixture PATH, or bound over /bin/sh). It
// reports what it was started with and leaves at once, so no real shell ever
// runs. Being compiled, it keeps the IDs it was given (a shell script's
// interpreter could drop them on its own).
//
// The report, one item per line:
//   argv [arg0] [arg1] ...
//   uid REAL EFFECTIVE SAVED
//   gid REAL EFFECTIVE SAVED
//   groups G1 G2 ...            (as getgroups gives them, sorted)
//   env NAME=VALUE              (for each of HOME, SHELL, USER, LOGNAME, PATH
//                                and every variable whose name begins with
//                                PROBE_, in that order; "env NAME" when unset)
//   stdin BYTES                 (the rest of standard input, read to its end,
//                                as the last item; "stdin terminal" when it is
//                                a terminal, which the probe leaves alone)
// It goes to the file that PROBE_REPORT names when that is set (so it
// survives a closed standard output), else to standard output. Status 0, or
// 70 when the report cannot be written.
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void add_env(std::string& report, const char* name) {
  const char* value = ::getenv(name);
  report += value ? std::string("env ") + name + "=" + value + "\n" : std::string("env ") + name + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string report = "argv";
  for (int i = 0; i < argc; ++i) report += std::string(" [") + argv[i] + "]";
  report += "\n";

  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  ::getresuid(&ruid, &euid, &suid);
  ::getresgid(&rgid, &egid, &sgid);
  report += "uid " + std::to_string(ruid) + " " + std::to_string(euid) + " " + std::to_string(suid) + "\n";
  report += "gid " + std::to_string(rgid) + " " + std::to_string(egid) + " " + std::to_string(sgid) + "\n";

  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(n, 0)));
  std::sort(groups.begin(), groups.end());
  report += "groups";
  for (gid_t g : groups) report += " " + std::to_string(g);
  report += "\n";

  for (const char* name : {"HOME", "SHELL", "USER", "LOGNAME", "PATH"}) add_env(report, name);
  std::vector<std::string> probe_vars;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "PROBE_", 6) == 0) probe_vars.emplace_back(*e);
  std::sort(probe_vars.begin(), probe_vars.end());
  for (const std::string& v : probe_vars) report += "env " + v + "\n";

  if (::isatty(STDIN_FILENO)) {
    report += "stdin terminal\n";
  } else {
    report += "stdin ";
    char buf[4096];
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      report.append(buf, static_cast<std::size_t>(got));
    }
  }

  int fd = STDOUT_FILENO;
  if (const char* path = ::getenv("PROBE_REPORT")) {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 70;
  }
  return write_all(fd, report) ? 0 : 70;
}
