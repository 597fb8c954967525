#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::NamespaceProcess;

const std::string kNsenter = fenko::testing::bin_path("qznsenter");
// Reads only: the host name of the UTS namespace the command is in.
const std::vector<std::string> kShowHostname = {"--", "sh0", "-c",
                                                "read -r h </proc/sys/kernel/hostname; echo \"$h\""};

std::string machine_hostname() {
  char name[256] = {};
  EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
  return name;
}

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The namespace files opened and the setns calls, in order, from a trace:
// "open ipc", "open self-user", "setns".
std::vector<std::string> trace_steps(const std::string& trace) {
  std::vector<std::string> steps;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("setns(")) {
      steps.push_back("setns");
    } else if (line.starts_with("openat(") && line.find("/ns/") != std::string::npos) {
      const auto at = line.find("/ns/") + 4;
      const std::string kind = line.substr(at, line.find('"', at) - at);
      steps.push_back(line.find("/proc/self/") != std::string::npos ? "open self-" + kind : "open " + kind);
    }
  }
  return steps;
}

TEST(Nsenter, EveryFileIsOpenedBeforeTheFirstNamespaceIsEntered) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target(
      {.namespaces = CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID,
       .hostname = "nsenter-fixture"});
  struct Case {
    std::string name;
    std::vector<std::string> kinds;
    std::vector<std::string> steps;
    std::string hostname;  // empty: the machine's
  };
  const std::vector<std::string> five_setns(5, "setns");
  const std::vector<Case> cases = {
      {"no kind: five, no user namespace",
       {},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt"}, five_setns),
       "nsenter-fixture"},
      {"all: the user namespace shared with the caller is not entered",
       {"-a"},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt", "open user", "open self-user"},
              five_setns),
       "nsenter-fixture"},
      {"all with mount: the same",
       {"-m", "--all"},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt", "open user", "open self-user"},
              five_setns),
       "nsenter-fixture"},
      {"one by one: mount first, whatever the option order",
       {"-U", "-n", "-m"},
       {"open mnt", "open net", "open user", "open self-user", "setns", "setns"},
       ""},
      {"uts and pid", {"-p", "-u"}, {"open uts", "open pid", "setns", "setns"}, "nsenter-fixture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    const std::string trace = dir.file("trace");
    std::vector<std::string> args = {"-qq",    "-e", "trace=openat,setns", "-e", "signal=none", "-o", trace,
                                     kNsenter, "-t", target.id()};
    args = joined(joined(args, c.kinds), kShowHostname);
    const auto r = fenko::testing::run_path("/usr/bin/strace", path.options(args));
    fenko::testing::expect_result(r, (c.hostname.empty() ? machine_hostname() : c.hostname) + "\n", "", 0);
    EXPECT_EQ(trace_steps(fenko::testing::read_bytes(trace)), c.steps);
  }
}

TEST(Nsenter, TargetWithItsOwnMountPidAndProc) {
  skip_unless_root();
  CommandPath path;
  // Its number in the machine's /proc is not its number in its own /proc.
  NamespaceProcess target(
      {.namespaces = CLONE_NEWUTS | CLONE_NEWNS | CLONE_NEWPID, .hostname = "own-proc", .own_proc = true});
  for (const std::vector<std::string>& kinds :
       {std::vector<std::string>{"-m", "-u"}, {"-u", "-m", "-p"}, {}, {"-a"}}) {
    SCOPED_TRACE(kinds.size());
    const auto r = fenko::testing::run(
        "qznsenter", path.options(joined(joined({"-t", target.id()}, kinds), kShowHostname)));
    fenko::testing::expect_result(r, "own-proc\n", "", 0);
  }
}

TEST(Nsenter, UserNamespaceOfTheCallerIsNotEnteredAgain) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target({.namespaces = CLONE_NEWUTS, .hostname = "same-user"});
  fenko::testing::expect_cases(
      "qznsenter",
      {
          {"user alone", joined({"-U", "-t", target.id()}, kShowHostname), machine_hostname() + "\n", "", 0},
          {"user and uts", joined({"-U", "-u", "-t", target.id()}, kShowHostname), "same-user\n", "", 0},
          {"all", joined({"-a", "-t", target.id()}, kShowHostname), "same-user\n", "", 0},
      },
      path.options());
}

TEST(Nsenter, Failures) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target({.namespaces = CLONE_NEWUTS, .hostname = "failures"});
  const std::string no_such(fenko::testing::kNoSuchPid);
  fenko::testing::expect_cases(
      "qznsenter",
      {
          {"no arguments", {}, "", "nsenter: target PID required\n", 1},
          {"a command without a target is never started",
           {"--", "sh0", "-c", "echo ran"},
           "",
           "nsenter: target PID required\n",
           1},
          {"no target with kinds", {"-a", "-m"}, "", "nsenter: target PID required\n", 1},
          {"target 0",
           {"-t", "0", "sh0"},
           "",
           "nsenter: /proc/0/ns/ipc: No such file or directory (os error 2)\n",
           1},
          {"a missing process, mount first",
           {"-n", "-m", "-t", no_such, "sh0"},
           "",
           "nsenter: /proc/" + no_such + "/ns/mnt: No such file or directory (os error 2)\n",
           1},
          {"a command that is not found, after entering",
           {"-u", "-t", target.id(), "--", "nosuch", "-x"},
           "",
           "nsenter: No such file or directory (os error 2)\n",
           1},
          {"a command that is not executable",
           {"-u", "-t", target.id(), "plain"},
           "",
           "nsenter: Permission denied (os error 13)\n",
           1},
      },
      path.options());
  fenko::testing::expect_usage_errors("qznsenter", {{"-t", "x"},
                                                    {"-t", "-1"},
                                                    {"--target=4294967296"},
                                                    {"-t"},
                                                    {"-t", "1", "-q"},
                                                    {"-t", "1", "--", "sh0", "\xff"}});
}

TEST(Nsenter, RefusedNamespaceStopsTheSequence) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target({.namespaces = CLONE_NEWUTS | CLONE_NEWIPC});
  auto o = path.options(joined({"-t", target.id()}, kShowHostname));
  // The kernel is never asked: the fence refuses the first call.
  o.fence = {{.syscall = "setns", .error = EPERM}};
  const auto r = fenko::testing::run("qznsenter", o);
  fenko::testing::expect_result(r, "", "nsenter: setns ipc: Operation not permitted (os error 1)\n", 1);
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].args[1], 0u);  // any kind of namespace
}

TEST(Nsenter, DefaultShell) {
  skip_unless_root();
  NamespaceProcess target({.namespaces = CLONE_NEWUTS});
  const std::string probe = fenko::testing::identity_probe_path();
  struct Case {
    std::string name;
    std::vector<std::string> env;
    std::string argv0;  // empty: the run fails
  };
  const std::vector<Case> cases = {
      {"unset", {}, "/bin/sh"},
      {"a path", {"SHELL=" + probe}, probe},
      {"not UTF-8", {"SHELL=\xff/sh"}, "/bin/sh"},
      {"empty", {"SHELL="}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::RunOptions o;
    o.args = {"-u", "-t", target.id()};
    o.env = c.env;
    o.env->push_back("PATH=/nonexistent");
    // The probe stands in for /bin/sh; the UTS namespace keeps this mount
    // namespace.
    o.binds["/bin/sh"] = probe;
    const auto r = fenko::testing::run("qznsenter", o);
    if (c.argv0.empty()) {
      fenko::testing::expect_result(r, "", "nsenter: No such file or directory (os error 2)\n", 1);
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fenko::testing::parse_probe_report(r.out).argv, std::vector<std::string>{c.argv0});
  }
}

TEST(Nsenter, Help) {
  fenko::testing::expect_help("qznsenter",
                              "Run program in different namespaces\n"
                              "\n"
                              "Usage: qznsenter [OPTIONS] [COMMAND]...\n"
                              "\n"
                              "Arguments:\n"
                              "  [COMMAND]...  Command to run\n"
                              "\n"
                              "Options:\n"
                              "  -t, --target <TARGET>  Target PID\n"
                              "  -m, --mount            Enter mount namespace\n"
                              "  -u, --uts              Enter UTS namespace\n"
                              "  -i, --ipc              Enter IPC namespace\n"
                              "  -n, --net              Enter network namespace\n"
                              "  -p, --pid              Enter PID namespace\n"
                              "  -U, --user             Enter user namespace\n"
                              "  -a, --all              All namespaces\n"
                              "  -h, --help             Print help\n");
}

}  // namespace
