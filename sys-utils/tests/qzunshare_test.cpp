#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;

// A fixture PATH that also has "readlink", for commands that show their own
// namespace links.
class LinkPath : public CommandPath {
 public:
  LinkPath() {
    if (::symlink("/usr/bin/readlink", (bin() + "/readlink").c_str()) != 0)
      ADD_FAILURE() << "symlink readlink";
  }
};

const std::string kShowLinks =
    "for k in ipc mnt net pid uts user; do readlink /proc/self/ns/$k; done; readlink "
    "/proc/self/ns/pid_for_children";

// The output with every link that differs from the test's own replaced by
// "changed KIND".
std::string mark_changed(const std::string& out) {
  std::string text;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const std::string kind = line.substr(0, line.find(':'));
    text += (line == fenko::testing::own_ns_link(kind) ? line : "changed " + kind) + "\n";
  }
  return text;
}

TEST(Unshare, ChosenKindsAreNew) {
  skip_unless_root();
  LinkPath path;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> changed;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"-m"}, {"mnt"}},
      {{"-u", "--ipc"}, {"ipc", "uts"}},
      {{"-n", "-i", "-u", "-m"}, {"ipc", "mnt", "net", "uts"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--", "sh0", "-c", kShowLinks});
    SCOPED_TRACE(args[0]);
    const auto r = fenko::testing::run("qzunshare", path.options(args));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const char* kind : {"ipc", "mnt", "net", "pid", "uts", "user"}) {
      bool changed = false;
      for (const auto& k : c.changed) changed |= k == kind;
      expected += (changed ? "changed " + std::string(kind) : fenko::testing::own_ns_link(kind)) + "\n";
    }
    expected += fenko::testing::own_ns_link("pid") + "\n";
    EXPECT_EQ(mark_changed(r.out), expected);
  }
  // Without a fork the command itself stays in its PID namespace; only the
  // processes it makes go to the new one.
  const auto r = fenko::testing::run("qzunshare", path.options({"-p", "--", "sh0", "-c", "echo $$"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out, "1\n");
  EXPECT_FALSE(r.out.empty());
}

TEST(Unshare, ForkWaitsAndPassesTheStatusOn) {
  skip_unless_root();
  CommandPath path;
  fenko::testing::expect_cases(
      "qzunshare",
      {
          {"exit status 3", {"-f", "--", "sh0", "-c", "exit 3"}, "", "", 3},
          {"ended by a signal: 0", {"--fork", "--", "sh0", "-c", "kill -9 $$"}, "", "", 0},
          {"a command that is not found, in the child",
           {"-f", "nosuch"},
           "",
           "unshare: No such file or directory (os error 2)\n",
           1},
          {"not found without a fork",
           {"-u", "nosuch"},
           "",
           "unshare: No such file or directory (os error 2)\n",
           1},
          {"not executable", {"plain"}, "", "unshare: Permission denied (os error 13)\n", 1},
          {"the shell's argument 0 and SIGPIPE",
           {"-f", "--", "sh0", "-c", "echo \"$0\"; " + fenko::testing::shell_sigpipe_state()},
           "sh0\nSIGPIPE default\n",
           "",
           0},
      },
      path.options());
  fenko::testing::expect_usage_errors("qzunshare", {{"-x"}, {"-t", "1"}, {"--", "sh0", "\xff"}},
                                      path.options());
}

TEST(Unshare, ForkedChildIsTheFirstProcessOfTheNewPidNamespace) {
  skip_unless_root();
  CommandPath path;
  auto o = path.options({"-p", "-f", "--", "sh0", "-c", "echo $$"});
  // Once that process has ended the waiting parent can make no process,
  // which the leak check of sanitizer builds needs at exit.
  if (fenko::testing::sanitized_build()) {
    std::erase_if(*o.env, [](const std::string& e) { return e.starts_with("ASAN_OPTIONS="); });
    const char* asan = ::getenv("ASAN_OPTIONS");
    o.env->push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  }
  fenko::testing::expect_result(fenko::testing::run("qzunshare", o), "1\n", "", 0);
}

TEST(Unshare, FailedWaitIsReported) {
  skip_unless_root();
  CommandPath path;
  auto o = path.options({"-f", "--", "sh0", "-c", "exit 3"});
  // With SIGCHLD ignored the kernel reaps the child and the wait finds none.
  o.sigchld_ignored = true;
  const auto r = fenko::testing::run("qzunshare", o);
  fenko::testing::expect_result(r, "", "unshare: waitpid: No child processes (os error 10)\n", 1);
}

TEST(Unshare, MapRootUser) {
  skip_unless_root();
  const std::string probe = fenko::testing::identity_probe_path();
  fenko::testing::RunOptions o;
  o.env = std::vector<std::string>{"PATH=/nonexistent"};

  // Without a new user namespace the writes fail silently and the command
  // runs as the caller.
  o.args = {"-r", "--", probe};
  auto r = fenko::testing::run("qzunshare", o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  auto report = fenko::testing::parse_probe_report(r.out);
  EXPECT_EQ(report.uid, (std::vector<unsigned>{0, 0, 0}));

  // Root cannot map the outside ID 1000 from inside the new namespace: the
  // run ends before the command starts.
  o.args = {"-U", "-r", "-f", "--", probe};
  r = fenko::testing::run("qzunshare", o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("unshare: /proc/")) << r.err;
  EXPECT_TRUE(r.err.ends_with("/uid_map: Operation not permitted (os error 1)\n")) << r.err;

  // User and group 1000 map themselves: root inside.
  o.args = {"--user", "--map-root-user", "--", probe};
  o.ids = fenko::testing::all_ids(1000);
  r = fenko::testing::run("qzunshare", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  report = fenko::testing::parse_probe_report(r.out);
  EXPECT_EQ(report.uid, (std::vector<unsigned>{0, 0, 0}));
  EXPECT_EQ(report.gid, (std::vector<unsigned>{0, 0, 0}));

  // Without "-r" the new namespace has no map: the overflow IDs.
  o.args = {"-U", "--", probe};
  r = fenko::testing::run("qzunshare", o);
  EXPECT_EQ(r.status, 0);
  report = fenko::testing::parse_probe_report(r.out);
  EXPECT_EQ(report.uid, (std::vector<unsigned>{65534, 65534, 65534}));
}

TEST(Unshare, DefaultShell) {
  skip_unless_root();
  const std::string probe = fenko::testing::identity_probe_path();
  struct Case {
    std::string name;
    std::vector<std::string> env;
    std::string argv0;
  };
  const std::vector<Case> cases = {
      {"unset", {}, "/bin/sh"},
      {"a path", {"SHELL=" + probe}, probe},
      {"not UTF-8", {"SHELL=\xff"}, "/bin/sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-f"}}) {
      fenko::testing::RunOptions o;
      o.args = args;
      o.env = c.env;
      o.env->push_back("PATH=/nonexistent");
      o.binds["/bin/sh"] = probe;
      const auto r = fenko::testing::run("qzunshare", o);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fenko::testing::parse_probe_report(r.out).argv, std::vector<std::string>{c.argv0});
    }
  }
  fenko::testing::RunOptions o;
  o.env = std::vector<std::string>{"SHELL="};
  fenko::testing::expect_result(fenko::testing::run("qzunshare", o), "",
                                "unshare: No such file or directory (os error 2)\n", 1);
}

}  // namespace
