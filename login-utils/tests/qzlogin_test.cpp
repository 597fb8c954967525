/*
 * Runs the qzlogin program against a made-up account database and checks its prompts, its exit
 * status and the process it starts. The login shell of the account is a probe that writes its
 * arguments, IDs, environment and remaining input to a report. A Session holds the files and the
 * report of one run, so a test creates a new one for each run and reads the report only after the
 * program has ended. An empty report means that no shell was started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

using login_fixture::Session;
using ProbeReport = fenko::testing::ProbeReport;

class Login : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
  login_fixture::Hashes hashes;
};

// Expected whenever three passwords fail. The end of input counts as a wrong password, so empty
// input gives this text too.
const std::string kIncorrectThrice =
    "Password: Login incorrect\nPassword: Login incorrect\nPassword: Login incorrect\n"
    "Maximum number of tries exceeded\n";

TEST_F(Login, StartsTheLoginShellAsTheAccountWithItsVariables) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  };
  // The name prompt goes to standard output and the password prompt to standard error. Blanks and
  // "\r" around a typed name are removed, but a password is taken as it is up to the "\n": in the
  // last case "alice pw\r" is the second wrong try.
  const std::vector<Case> cases = {
      {"name operand", {"alice"}, "alice pw\nREST\n", "", "Password: "},
      {"name asked, blanks removed", {}, " \talice \r\nalice pw\nREST\n", "login: ", "Password: "},
      {"host option without effect", {"-h", "far.example", "alice"}, "alice pw\nREST\n", "", "Password: "},
      {"third try",
       {"alice"},
       "wrong\nalice pw\r\nalice pw\nREST\n",
       "",
       "Password: Login incorrect\nPassword: Login incorrect\nPassword: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    const auto r = fenko::testing::run("qzlogin", s.options(c.args, c.input, login_fixture::root_caller()));
    fenko::testing::expect_result(r, c.out, c.err, 0);
    const ProbeReport report = s.report.report();
    EXPECT_EQ(report.argv, (std::vector<std::string>{fenko::testing::identity_probe_path(), "-l"}));
    // Real, effective and saved ID: all three must change, since a saved ID of 0 would let the
    // shell become root again.
    EXPECT_EQ(report.uid, (std::vector<unsigned>{1000, 1000, 1000}));
    EXPECT_EQ(report.gid, (std::vector<unsigned>{1000, 1000, 1000}));
    EXPECT_EQ(report.groups, (std::vector<unsigned>{10, 50, 1000}));
    // Compares the whole environment, so an unexpected variable fails as well. HOME, SHELL, USER
    // and LOGNAME come from the account; PATH and the probe's variables pass through from the
    // caller.
    EXPECT_EQ(report.env,
              (std::map<std::string, std::string>{{"HOME", "/home/alice"},
                                                  {"SHELL", fenko::testing::identity_probe_path()},
                                                  {"USER", "alice"},
                                                  {"LOGNAME", "alice"},
                                                  {"PATH", "/nonexistent"},
                                                  {"PROBE_KEEP", "kept"},
                                                  {"PROBE_REPORT", s.report.path()}}));
    // The program must not read beyond the password line, because what follows is input for the
    // shell.
    EXPECT_EQ(report.stdin_rest, "REST\n");
  }
}

TEST_F(Login, PreserveEnvironmentChangesNothing) {
  Session s(login_fixture::shadow_text(hashes));
  const auto r =
      fenko::testing::run("qzlogin", s.options({"-p", "alice"}, "alice pw\n", login_fixture::root_caller()));
  EXPECT_EQ(r.status, 0) << r.err;
  const ProbeReport report = s.report.report();
  // With -p the caller's HOME and USER stay, and SHELL and LOGNAME, which the caller lacks, are
  // not added. The switch to the account's IDs still takes place.
  EXPECT_EQ(report.env.at("HOME"), "/caller");
  EXPECT_EQ(report.env.at("USER"), "caller");
  EXPECT_FALSE(report.env.contains("SHELL"));
  EXPECT_FALSE(report.env.contains("LOGNAME"));
  EXPECT_EQ(report.uid, (std::vector<unsigned>{1000, 1000, 1000}));
}

TEST_F(Login, SkipAuthOnlyForRoot) {
  {
    SCOPED_TRACE("root: no password");
    Session s(login_fixture::shadow_text(hashes));
    const auto r =
        fenko::testing::run("qzlogin", s.options({"-f", "alice"}, "REST", login_fixture::root_caller()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Without a password prompt not one byte of the input may be consumed.
    EXPECT_EQ(s.report.report().stdin_rest, "REST");
  }
  {
    SCOPED_TRACE("root: a name the database does not know");
    Session s(login_fixture::shadow_text(hashes));
    const auto r =
        fenko::testing::run("qzlogin", s.options({"-f", "nosuch"}, "", login_fixture::root_caller()));
    EXPECT_EQ(r.status, 1);
    // With -f an unknown name ends the run at once: one message, no prompt and no further tries.
    EXPECT_EQ(r.err, "Login incorrect\n");
  }
  {
    // Here -f has no effect, and the empty input then uses up the three tries.
    SCOPED_TRACE("real user ID not 0: the password is asked");
    Session s(login_fixture::shadow_text(hashes));
    const auto r =
        fenko::testing::run("qzlogin", s.options({"-f", "alice"}, "", login_fixture::user_caller()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kIncorrectThrice);
  }
}

TEST_F(Login, Failures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    fenko::testing::RunOptions::Ids ids;
    std::string out;
    std::string err;
  };
  const std::string eperm = "login: Operation not permitted (os error 1)\n";
  const std::string enoent = "login: No such file or directory (os error 2)\n";
  // The name is asked once, not again for each try, hence a single "login: ". The fourth line of
  // "wrong three times" holds the right password and must come too late. An account without a
  // shadow line looks just like a wrong password. In the last three kinds of failure the password
  // is accepted first, so the error follows the prompt directly; an empty shell field fails like a
  // missing shell and gets no default.
  const std::vector<Case> cases = {
      {"no name and no input", {}, "", login_fixture::root_caller(), "login: ", kIncorrectThrice},
      {"a name of blanks is the empty name",
       {},
       "   \n",
       login_fixture::root_caller(),
       "login: ",
       kIncorrectThrice},
      {"wrong three times",
       {"alice"},
       "a\nb\nc\nalice pw\n",
       login_fixture::root_caller(),
       "",
       kIncorrectThrice},
      {"no shadow line", {"dave"}, "x\nx\nx\n", login_fixture::root_caller(), "", kIncorrectThrice},
      {"not root: the identity switch fails",
       {"alice"},
       "alice pw\n",
       login_fixture::nobody(),
       "",
       "Password: " + eperm},
      {"shell that does not exist",
       {"bob"},
       "bob-pw\n",
       login_fixture::root_caller(),
       "",
       "Password: " + enoent},
      {"empty shell field", {"carol"}, "carol-pw\n", login_fixture::root_caller(), "", "Password: " + enoent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    const auto r = fenko::testing::run("qzlogin", s.options(c.args, c.input, c.ids));
    fenko::testing::expect_result(r, c.out, c.err, 1);
    // Whatever the reason for the failure, the probe must not have run.
    EXPECT_EQ(s.report.text(), "");
  }
}

TEST_F(Login, ClosedOutputPipeStillStartsTheShell) {
  Session s(login_fixture::shadow_text(hashes));
  // No name is given, so the program has to write its "login: " prompt into the pipe that nobody
  // reads; neither the failed write nor SIGPIPE may end it.
  auto o = s.options({}, "alice\nalice pw\n", login_fixture::root_caller());
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run("qzlogin", o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Password: ");
  EXPECT_EQ(s.report.report().uid, (std::vector<unsigned>{1000, 1000, 1000}));
}

TEST_F(Login, UsageErrors) {
  // An unknown option, -h without its value and a second name.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-x"}, {"-h"}, {"a", "b"}}) {
    Session s(login_fixture::shadow_text(hashes));
    fenko::testing::expect_usage_error(
        fenko::testing::run("qzlogin", s.options(args, "", login_fixture::root_caller())));
  }
}

}  // namespace
