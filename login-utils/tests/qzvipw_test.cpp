/*
 * Runs the qzvipw program on a set of account files and checks its exit status, its output, the
 * lock files it leaves and what the editor it starts can see. A case builds a fresh Accounts,
 * turns it into run options, runs the program and compares the outcome with the text the script
 * editor left in the report file. That file belongs to the fixture, so the cases of one test share
 * it while their account files are separate. Where another editor is meant to run, the identity
 * probe takes the script's place and reports the arguments it got.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "account_files_fixture.hpp"
#include "fenko/testing.hpp"

namespace {

using account_files::Accounts;

// The editor of these tests, a shell script of builtins only: it writes to
// $EDITOR_REPORT its arguments, its umask, whether the lock file beside the
// edited file holds its parent's (vipw's) process ID, and which of SIGINT,
// SIGQUIT, SIGHUP and SIGTERM it starts with ignored; then it does what
// $EDITOR_ACTION says: "exit N", "kill" (SIGKILL to itself) or "interrupt"
// (SIGINT, SIGQUIT, SIGHUP and SIGTERM to vipw, then exit 0).
constexpr const char* kEditor = R"sh(#!/bin/sh
pid=
read -r pid <"$1.lock"
mask=0
while read -r key value; do
  case $key in SigIgn:) mask=$value;; esac
done </proc/$$/status
ignored=
for pair in 2:INT 3:QUIT 1:HUP 15:TERM; do
  bit=${pair%%:*}
  if [ $(( (0x$mask >> (bit - 1)) & 1 )) = 1 ]; then ignored="$ignored ${pair#*:}"; fi
done
lock=other
[ "$pid" = "$PPID" ] && lock=ours
printf 'args %s\numask %s\nlock %s\nignored%s\n' "$*" "$(umask)" "$lock" "$ignored" >"$EDITOR_REPORT"
case $EDITOR_ACTION in
  exit*) exit ${EDITOR_ACTION#exit } ;;
  kill) kill -KILL $$ ;;
  interrupt) kill -INT $PPID; kill -QUIT $PPID; kill -HUP $PPID; kill -TERM $PPID; exit 0 ;;
esac
exit 0
)sh";

class Vipw : public ::testing::Test {
 protected:
  void SetUp() override {
    skip_unless_root();
    editor_ = tools_.write("editor", kEditor, 0755);
    ASSERT_EQ(::mkdir(tools_.file("bin").c_str(), 0755), 0);
    // A look-up of "vi" in this directory finds the probe, which records the name it was started
    // by.
    ASSERT_EQ(::symlink(fenko::testing::identity_probe_path().c_str(), tools_.file("bin/vi").c_str()), 0);
    report_ = tools_.file("report");
  }

  // A run with the test's editor in VISUAL, `action` for it, umask 022.
  fenko::testing::RunOptions options(const Accounts& accounts, std::vector<std::string> args,
                                     const std::string& action = "exit 0") const {
    auto o = accounts.options(std::move(args));
    // The environment is replaced as a whole, so the entries pushed below come on top of base_env
    // alone.
    o.env = login_fixture::base_env(tools_.file("bin"));
    o.env->push_back("VISUAL=" + editor_);
    o.env->push_back("EDITOR_REPORT=" + report_);
    o.env->push_back("EDITOR_ACTION=" + action);
    // Fixed here so that the umask in the report does not depend on the shell that started the
    // tests.
    o.umask = 022;
    return o;
  }
  // What the editor wrote; empty when it never ran.
  std::string report() const {
    // The script prints its four lines before it acts on EDITOR_ACTION, so an empty text cannot
    // come from an editor that ran to that point, not even one that then kills itself.
    return ::access(report_.c_str(), F_OK) == 0 ? fenko::testing::read_bytes(report_) : "";
  }

  fenko::testing::TempDir tools_;
  std::string editor_;
  std::string report_;
};

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// An empty list after "ignored" is part of what is checked: vipw must outlive the four signals
// itself, yet the editor has to start with none of them ignored.
TEST_F(Vipw, EditsUnderLock) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string action;
    int status;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"passwd, the caller's umask", {}, "exit 0", 0, "args /etc/passwd\numask 0022\nlock ours\nignored\n"},
      {"shadow, umask 077", {"-s"}, "exit 0", 0, "args /etc/shadow\numask 0077\nlock ours\nignored\n"},
      {"group", {"--group"}, "exit 0", 0, "args /etc/group\numask 0022\nlock ours\nignored\n"},
      {"group shadow, umask 077",
       {"-g", "--shadow"},
       "exit 0",
       0,
       "args /etc/gshadow\numask 0077\nlock ours\nignored\n"},
      {"the editor's status", {}, "exit 3", 3, "args /etc/passwd\numask 0022\nlock ours\nignored\n"},
      {"an editor killed by a signal gives 0",
       {},
       "kill",
       0,
       "args /etc/passwd\numask 0022\nlock ours\nignored\n"},
      {"interrupts while the editor runs do not end vipw",
       {},
       "interrupt",
       0,
       "args /etc/passwd\numask 0022\nlock ours\nignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    const auto r = fenko::testing::run("qzvipw", options(accounts, c.args, c.action));
    fenko::testing::expect_result(r, "", "", c.status);
    EXPECT_EQ(report(), c.report);
    // The four names are looked for whichever file was edited, so a lock left on a companion file
    // fails the case too.
    for (const char* name : {"passwd.lock", "shadow.lock", "group.lock", "gshadow.lock"})
      EXPECT_FALSE(exists(accounts.etc.file(name))) << name;
  }
}

// The editor starts with the dispositions vipw had: a hang-up ignored by the
// caller stays ignored for it.
TEST_F(Vipw, EditorGetsTheCallersDispositions) {
  Accounts accounts;
  // The operand after the command string becomes $0, so the shell turns into qzvipw by exec, and
  // an ignored signal stays ignored across exec. In the editor SigIgn then has its lowest bit set:
  // for the pair 1:HUP the script shifts by 1 - 1 = 0, finds 1 and adds " HUP".
  auto o = options(accounts, {"-c", "trap '' HUP; exec \"$0\"", fenko::testing::bin_path("qzvipw")});
  fenko::testing::expect_result(fenko::testing::run_path("/bin/sh", o), "", "", 0);
  EXPECT_EQ(report(), "args /etc/passwd\numask 0022\nlock ours\nignored HUP\n");
}

TEST_F(Vipw, ChoiceOfEditor) {
  struct Case {
    std::string name;
    // No value leaves the variable out of the environment, which differs from setting it to an
    // empty text.
    std::optional<std::string> visual;
    std::optional<std::string> editor;
    std::string argv0;  // of the probe; empty: the test's editor ran
  };
  const std::string probe = fenko::testing::identity_probe_path();
  const std::vector<Case> cases = {
      {"VISUAL wins over EDITOR", editor_, probe, ""},
      {"EDITOR when VISUAL is unset", std::nullopt, probe, probe},
      {"VISUAL that is not UTF-8 counts as unset", "/tmp/\xff", probe, probe},
      {"vi along PATH when neither is set", std::nullopt, std::nullopt, "vi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    fenko::testing::ProbeReportFile probe_report;
    auto o = options(accounts, {});
    // The environment from options() has VISUAL set, so it is built anew and the two variables are
    // added only where the case gives them. EDITOR_ACTION is left out: the script then matches no
    // branch and reaches its last "exit 0".
    o.env = login_fixture::base_env(tools_.file("bin"));
    o.env->push_back("EDITOR_REPORT=" + report_);
    o.env->push_back(probe_report.env_entry());
    if (c.visual) o.env->push_back("VISUAL=" + *c.visual);
    if (c.editor) o.env->push_back("EDITOR=" + *c.editor);
    fenko::testing::expect_result(fenko::testing::run("qzvipw", o), "", "", 0);
    if (c.argv0.empty()) {
      EXPECT_EQ(report(), "args /etc/passwd\numask 0022\nlock ours\nignored\n");
      // An empty probe report shows that EDITOR was not started as well.
      EXPECT_EQ(probe_report.text(), "");
    } else {
      // The first argument is the editor's text as given, so the look-up along PATH must pass on
      // "vi" and not the path it found.
      EXPECT_EQ(probe_report.report().argv, (std::vector<std::string>{c.argv0, "/etc/passwd"}));
    }
    ::unlink(report_.c_str());
  }
}

// A VISUAL that is set but empty still counts as the choice: it is tried as a program name, and
// the message shows nothing between its two colons. The lock must be gone after the failed start.
TEST_F(Vipw, Refusals) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string visual;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"an editor that cannot be started",
       {},
       "/nonexistent",
       "vipw: /nonexistent: No such file or directory (os error 2)\n"},
      {"an empty editor", {"-g"}, "", "vipw: : No such file or directory (os error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    auto o = options(accounts, c.args);
    o.env = login_fixture::base_env(tools_.file("bin"));
    o.env->push_back("VISUAL=" + c.visual);
    fenko::testing::expect_result(fenko::testing::run("qzvipw", o), "", c.err, 1);
    EXPECT_FALSE(exists(accounts.etc.file("passwd.lock")));
    EXPECT_FALSE(exists(accounts.etc.file("group.lock")));
  }
}

// Three different causes end in the same message, which names the file to be edited, and in status
// 1. No run here may start the editor, so the report stays absent through the three blocks.
TEST_F(Vipw, Locked) {
  {
    SCOPED_TRACE("a stale lock file is refused and left alone");
    Accounts accounts;
    accounts.etc.write("shadow.lock", "123");
    fenko::testing::expect_result(fenko::testing::run("qzvipw", options(accounts, {"-s"})), "",
                                  "vipw: /etc/shadow is already locked\n", 1);
    EXPECT_EQ(accounts.etc.read("shadow.lock"), "123");
    EXPECT_EQ(report(), "");
  }
  {
    SCOPED_TRACE("the shadow-file lock cannot be taken");
    Accounts accounts;
    // The run edits passwd, so its own lock file must not remain when the second lock fails.
    accounts.block_lock();
    fenko::testing::expect_result(fenko::testing::run("qzvipw", options(accounts, {})), "",
                                  "vipw: /etc/passwd is already locked\n", 1);
    EXPECT_FALSE(exists(accounts.etc.file("passwd.lock")));
    EXPECT_EQ(report(), "");
  }
  {
    SCOPED_TRACE("a caller without write access to /etc");
    Accounts accounts;
    auto o = options(accounts, {"-g"});
    o.ids = fenko::testing::all_ids(4242);
    fenko::testing::expect_result(fenko::testing::run("qzvipw", o), "",
                                  "vipw: /etc/group is already locked\n", 1);
    EXPECT_EQ(report(), "");
  }
}

}  // namespace
