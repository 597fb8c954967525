/*
 * Runs nsenter against processes that live in namespaces of their own and tells from the host name
 * a command prints which UTS namespace it ended up in. Most tests build their arguments with
 * joined(), ending in the command that prints the name, and compare the result with the fixture's
 * host name or machine_hostname(). Where the order of system calls matters, strace records them
 * and trace_steps() reduces the trace to short labels. Kernel refusals are produced by fence
 * rules, which make a chosen call fail with a chosen error.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::CommandPath;
using fenko::testing::NamespaceProcess;

// The full path is needed where another program starts nsenter: strace in one test, an outer
// nsenter in another.
const std::string kNsenter = fenko::testing::bin_path("qznsenter");
// Reads only: the host name of the UTS namespace the command is in.
const std::vector<std::string> kShowHostname = {"--", "sh0", "-c",
                                                "read -r h </proc/sys/kernel/hostname; echo \"$h\""};

std::string machine_hostname() {
  // The zero fill together with the size reduced by one keeps the name terminated even if
  // gethostname truncates it.
  char name[256] = {};
  EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
  return name;
}

// The head is taken by value, so the caller's vector is left alone and calls can be nested to
// chain several parts.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The text without its lines that contain `part`.
std::string without_lines_containing(const std::string& text, std::string_view part) {
  std::istringstream lines(text);
  std::string kept;
  // Each kept line gets a newline again, so a last line that had none gains one.
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) == std::string::npos) kept += line + "\n";
  return kept;
}

// The namespace files opened, the look-up of the caller's own user namespace
// and the setns calls, in order, from a trace: "open ipc", "pidfd_open",
// "own user", "setns".
std::vector<std::string> trace_steps(const std::string& trace) {
  std::vector<std::string> steps;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    // The labels rely on each trace line beginning with the call's name. Following child processes
    // with strace -f would put a process number in front, and no line would match any more.
    if (line.starts_with("setns(")) {
      steps.push_back("setns");
    } else if (line.starts_with("pidfd_open(")) {
      steps.push_back("pidfd_open");
    } else if (line.starts_with("ioctl(") && (line.find("0xff, 0x9") != std::string::npos ||
                                              line.find("PIDFD_GET_USER_NAMESPACE") != std::string::npos)) {
      // strace may print the request by name or as raw numbers, so both spellings are accepted.
      // The numbers 0xff and 0x9 are those of _IO(0xFF, 9).
      steps.push_back("own user");
    } else if (line.starts_with("openat(") && line.find("/ns/") != std::string::npos) {
      // Adding 4 skips "/ns/" itself, and the kind runs up to the closing quote: "/proc/12/ns/ipc"
      // gives "ipc".
      const auto at = line.find("/ns/") + 4;
      const std::string kind = line.substr(at, line.find('"', at) - at);
      // A file opened through /proc/self gets a label of its own. No traced case expects one, so
      // an unneeded use of that fallback fails the comparison.
      steps.push_back(line.find("/proc/self/") != std::string::npos ? "open self-" + kind : "open " + kind);
    }
  }
  return steps;
}

// Entering a mount namespace can change what /proc shows, and with it what the target's number
// refers to. A file opened after the first setns could therefore belong to another process or be
// missing, which is why every open has to come before it.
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
  // Five calls even where six files are opened: the target shares the caller's user namespace, and
  // setns into that one would fail.
  const std::vector<std::string> five_setns(5, "setns");
  // With no kind or with -a the order is ipc, uts, net, pid, mnt, then user; adding -m to --all
  // does not change it. Kinds chosen one by one start with mnt, so "-U -n -m" opens mnt, net,
  // user. That last case has no UTS namespace in it, so the host name stays the machine's.
  const std::vector<Case> cases = {
      {"no kind: five, no user namespace",
       {},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt"}, five_setns),
       "nsenter-fixture"},
      {"all: the user namespace shared with the caller is not entered",
       {"-a"},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt", "open user", "pidfd_open",
               "own user"},
              five_setns),
       "nsenter-fixture"},
      {"all with mount: the same",
       {"-m", "--all"},
       joined({"open ipc", "open uts", "open net", "open pid", "open mnt", "open user", "pidfd_open",
               "own user"},
              five_setns),
       "nsenter-fixture"},
      {"one by one: mount first, whatever the option order",
       {"-U", "-n", "-m"},
       {"open mnt", "open net", "open user", "pidfd_open", "own user", "setns", "setns"},
       ""},
      {"uts and pid", {"-p", "-u"}, {"open uts", "open pid", "setns", "setns"}, "nsenter-fixture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    const std::string trace = dir.file("trace");
    // The trace goes to a file of its own and -qq keeps strace quiet, so standard error still
    // holds only what nsenter writes. Library files opened by the loader also appear in the trace,
    // but they lack "/ns/" and are dropped.
    std::vector<std::string> args = {
        "-qq", "-e",       "trace=openat,setns,pidfd_open,ioctl", "-e", "signal=none", "-o", trace, kNsenter,
        "-t",  target.id()};
    args = joined(joined(args, c.kinds), kShowHostname);
    const auto r = fenko::testing::run_path("/usr/bin/strace", path.options(args));
    fenko::testing::expect_result(r, (c.hostname.empty() ? machine_hostname() : c.hostname) + "\n", "", 0);
    // The whole list is compared, so an extra, missing or reordered call fails the case.
    EXPECT_EQ(trace_steps(fenko::testing::read_bytes(trace)), c.steps);
  }
}

TEST(Nsenter, TargetWithItsOwnMountPidAndProc) {
  skip_unless_root();
  CommandPath path;
  // Its number in the machine's /proc is not its number in its own /proc.
  NamespaceProcess target(
      {.namespaces = CLONE_NEWUTS | CLONE_NEWNS | CLONE_NEWPID, .hostname = "own-proc", .own_proc = true});
  // The option order, the default set and -a must all succeed, although the target's number stops
  // naming it once its mount namespace has been entered.
  for (const std::vector<std::string>& kinds :
       {std::vector<std::string>{"-m", "-u"}, {"-u", "-m", "-p"}, {}, {"-a"}}) {
    // The number of kinds is enough to tell the runs apart: 2, 3, 0 and 1.
    SCOPED_TRACE(kinds.size());
    const auto r = fenko::testing::run(
        "qznsenter", path.options(joined(joined({"-t", target.id()}, kinds), kShowHostname)));
    fenko::testing::expect_result(r, "own-proc\n", "", 0);
  }
}

// The kernel refuses setns into the user namespace a process is already in, so -U must be
// recognised as having nothing to do. Alone it leaves the machine's host name in place; combined
// with -u or -a the other namespaces are still entered.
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

// The caller's own user namespace comes from a pidfd of itself; a kernel
// without the call or the request is asked through /proc/self/ns/user; any
// other failure leaves it unknown, and the kernel then refuses to enter it.
TEST(Nsenter, HowTheCallersOwnUserNamespaceIsFound) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target({.namespaces = CLONE_NEWUTS, .hostname = "own-user"});
  // The same request that trace_steps() looks for in its raw form.
  const unsigned long own_user_request = _IO(0xFF, 9);
  struct Case {
    std::string name;
    std::vector<fenko::testing::FenceRule> fence;
    std::string out, err;
    int status;
  };
  // The kernel's answer when the shared user namespace is entered after all. It shows that the
  // comparison with the caller's own namespace was not made.
  const std::string refused = "nsenter: setns user: Invalid argument (os error 22)\n";
  // ENOSYS and ENOTTY mean that the kernel does not know the call or the request, so /proc/self is
  // tried and the shared namespace is skipped. EMFILE and EACCES are other failures: there is no
  // fallback, setns is tried, and the command does not run.
  const std::vector<Case> cases = {
      {"no pidfd_open: /proc/self", {{.syscall = "pidfd_open", .error = ENOSYS}}, "own-user\n", "", 0},
      {"no request: /proc/self",
       {{.syscall = "ioctl", .ioctl_request = own_user_request, .error = ENOTTY}},
       "own-user\n",
       "",
       0},
      {"pidfd_open fails otherwise", {{.syscall = "pidfd_open", .error = EMFILE}}, "", refused, 1},
      {"the request fails otherwise",
       {{.syscall = "ioctl", .ioctl_request = own_user_request, .error = EACCES}},
       "",
       refused,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are built anew for each case, so a fence rule does not carry over to the next
    // one.
    auto o = path.options(joined({"-U", "-u", "-t", target.id()}, kShowHostname));
    o.fence = c.fence;
    const auto r = fenko::testing::run("qznsenter", o);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    // Exactly one call hit the fence, so the case did exercise the failure and the call was not
    // repeated.
    EXPECT_EQ(r.fenced.size(), 1u);
  }
}

// Inside the mount namespace of a target with its own PID namespace and
// /proc, /proc/self names nothing; the caller's own user namespace is still
// known, and "-a" runs the command there.
TEST(Nsenter, FromInsideAMountNamespaceWithAnotherProc) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target(
      {.namespaces = CLONE_NEWUTS | CLONE_NEWNS | CLONE_NEWPID, .hostname = "nested", .own_proc = true});
  struct Case {
    std::vector<std::string> kinds;
    std::string hostname;
  };
  // The outer nsenter enters only the mount namespace, so with -U alone the inner command still
  // sees the machine's host name. It becomes "nested" only when the inner run also enters the UTS
  // namespace.
  const std::vector<Case> cases = {
      {{"-a"}, "nested"}, {{"-U"}, machine_hostname()}, {{"-U", "-u"}, "nested"}};
  for (const auto& c : cases) {
    // Option and count together name the case, as in "-U1" and "-U2". This needs at least one kind
    // in each case.
    SCOPED_TRACE(c.kinds[0] + std::to_string(c.kinds.size()));
    // Process 1 of the target's /proc is the target itself.
    const std::vector<std::string> inner =
        joined(joined({"--", kNsenter, "-t", "1"}, c.kinds), kShowHostname);
    // The first "--" ends the options of the outer nsenter, so the later -t and kinds reach the
    // inner one. The second, from the command itself, does the same for the inner run.
    auto r = fenko::testing::run("qznsenter", path.options(joined({"-t", target.id(), "-m"}, inner)));
    // A sanitizer runtime started where /proc/self names nothing says so.
    if (fenko::testing::sanitized_build())
      r.err = without_lines_containing(r.err, "reading executable name failed");
    fenko::testing::expect_result(r, c.hostname + "\n", "", 0);
  }
}

TEST(Nsenter, Failures) {
  skip_unless_root();
  CommandPath path;
  NamespaceProcess target({.namespaces = CLONE_NEWUTS, .hostname = "failures"});
  const std::string no_such(fenko::testing::kNoSuchPid);
  // The file named in an error shows which one is opened first: ipc for the default set, mnt when
  // -m is given among single kinds. Target 0 is accepted as a number and fails only on opening.
  // The two start failures carry no command name in their message.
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
  // The target must fit in an unsigned 32-bit number: 4294967296 is 2^32, one too many, and -1 is
  // rejected as well. An argument that is not UTF-8 is refused even after "--".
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
  // No kind is given, so five namespaces are due and ipc is the first to be entered.
  auto o = path.options(joined({"-t", target.id()}, kShowHostname));
  // The kernel is never asked: the fence refuses the first call.
  o.fence = {{.syscall = "setns", .error = EPERM}};
  const auto r = fenko::testing::run("qznsenter", o);
  fenko::testing::expect_result(r, "", "nsenter: setns ipc: Operation not permitted (os error 1)\n", 1);
  // A single fenced call proves that the first refusal ended the run: the other four namespaces
  // were not tried, and the empty output shows that the command did not start.
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].args[1], 0u);  // any kind of namespace
}

TEST(Nsenter, DefaultShell) {
  skip_unless_root();
  NamespaceProcess target({.namespaces = CLONE_NEWUTS});
  // This program reports the arguments it was started with, which is how the test learns the name
  // the shell was given.
  const std::string probe = fenko::testing::identity_probe_path();
  struct Case {
    std::string name;
    std::vector<std::string> env;
    std::string argv0;  // empty: the run fails
  };
  // SHELL is used when it is set and valid UTF-8, otherwise /bin/sh. An empty value counts as set:
  // it is used as it stands and starting it fails with error 2.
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
    // The assignment above fills the optional, so it can be dereferenced even when the case has no
    // variables. The useless PATH keeps a search from finding some other shell.
    o.env->push_back("PATH=/nonexistent");
    // The probe stands in for /bin/sh; the UTS namespace keeps this mount
    // namespace.
    o.binds["/bin/sh"] = probe;
    const auto r = fenko::testing::run("qznsenter", o);
    if (c.argv0.empty()) {
      fenko::testing::expect_result(r, "", "nsenter: No such file or directory (os error 2)\n", 1);
      // The failed run printed no probe report, so there is nothing to parse.
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The shell gets its full path as its only argument.
    EXPECT_EQ(fenko::testing::parse_probe_report(r.out).argv, std::vector<std::string>{c.argv0});
  }
}

// Compares the whole text, so adding or rewording an option means changing it here too. The usage
// line says qznsenter, while error messages begin with "nsenter:".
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
