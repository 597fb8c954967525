// One table of shadow files and typed passwords, run against the three
// programs that check passwords, each with its own outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"
#include "shadow_rows.hpp"

namespace {

using login_fixture::ShadowRow;
using login_fixture::Sulogin;

// Login and su share the expected outcome of a row, while sulogin has its own. With an empty hash,
// for instance, the first two refuse any typed line and sulogin accepts it.
TEST(ShadowCheck, OneTableForLoginSuAndSulogin) {
  skip_unless_root();
  const std::string hash = login_fixture::make_hash("pw");
  const std::vector<ShadowRow> rows = login_fixture::shadow_rows();
  const std::string probe = fenko::testing::identity_probe_path();
  const std::string sulogin_prompt = "Give root password for maintenance\n(or press Control-D to continue): ";
  for (const ShadowRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Builds one run's files and options. The Session is handed back with the options because its
    // report is read after the run, so both must be kept until then.
    auto session = [&](const std::vector<std::string>& args, fenko::testing::RunOptions::Ids ids,
                       std::string input) {
      auto s = std::make_unique<login_fixture::Session>("");
      // Reading a directory as a file fails even for root, which taking away permission bits would
      // not achieve.
      if (row.shadow == "<directory>") {
        ::unlink(s->etc.file("shadow").c_str());
        ::mkdir(s->etc.file("shadow").c_str(), 0755);
      } else {
        s->etc.write("shadow", login_fixture::expand_hash(row.shadow, hash));
      }
      auto o = s->options(args, std::move(input), ids);
      // The probe stands in for the shell, so a non-empty report means that the password check was
      // passed.
      o.binds["/bin/sh"] = probe;
      return std::make_pair(std::move(s), o);
    };
    {
      SCOPED_TRACE("login");
      const std::string line = row.typed + "\n";
      // A refused login asks three times, so the same line is supplied three times; an accepted
      // one needs only the first.
      auto [s, o] = session({"root"}, login_fixture::root_caller(), line + line + line);
      const auto r = fenko::testing::run("qzlogin", o);
      EXPECT_EQ(r.status, row.accepted ? 0 : 1);
      EXPECT_EQ(r.err, row.accepted ? "Password: "
                                    : "Password: Login incorrect\nPassword: Login incorrect\n"
                                      "Password: Login incorrect\nMaximum number of tries exceeded\n");
      EXPECT_EQ(s->report.text().empty(), !row.accepted);
    }
    {
      SCOPED_TRACE("su");
      auto [s, o] = session({}, login_fixture::user_caller(), row.typed + "\n");
      const auto r = fenko::testing::run("qzsu", o);
      EXPECT_EQ(r.status, row.accepted ? 0 : 1);
      EXPECT_EQ(r.err, row.accepted ? "Password: " : "Password: su: Authentication failure\n");
      EXPECT_EQ(s->report.text().empty(), !row.accepted);
    }
    {
      SCOPED_TRACE("sulogin");
      auto [s, o] = session({}, login_fixture::root_caller(), row.typed + "\n");
      const auto r = fenko::testing::run("qzsulogin", o);
      // The prompt is expected for locked accounts too, and only the text after it differs: "!"
      // gives the locked message, "!" before a valid hash an authentication failure.
      const bool accepted = row.sulogin == Sulogin::accept;
      EXPECT_EQ(r.status, accepted ? 0 : 1);
      EXPECT_EQ(r.err,
                sulogin_prompt + (accepted                         ? ""
                                  : row.sulogin == Sulogin::locked ? "sulogin: root account is locked\n"
                                                                   : "sulogin: Authentication failure\n"));
      if (accepted) {
        EXPECT_EQ(s->report.report().argv, std::vector<std::string>{"/bin/sh"});
      }
    }
  }
}

}  // namespace
