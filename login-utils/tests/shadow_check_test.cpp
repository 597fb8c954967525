// One table of shadow files and typed passwords, run against the three
// programs that check passwords, each with its own outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

enum class Sulogin { accept, locked, failure };

struct Row {
  std::string name;
  std::string shadow;  // "{H}" stands for a hash of "pw"; "<directory>" makes it unreadable
  std::string typed;
  bool accepted;  // by login and su
  Sulogin sulogin;
};

std::string expand(std::string text, const std::string& hash) {
  for (std::size_t at; (at = text.find("{H}")) != std::string::npos;) text.replace(at, 3, hash);
  return text;
}

TEST(ShadowCheck, OneTableForLoginSuAndSulogin) {
  if (!fenko::testing::have_root()) GTEST_SKIP() << "needs root";
  const std::string hash = login_fixture::make_hash("pw");
  const std::vector<Row> rows = {
      {"the password", "root:{H}:19000:0:99999:7:::\n", "pw", true, Sulogin::accept},
      {"a wrong password", "root:{H}:19000:0:99999:7:::\n", "px", false, Sulogin::failure},
      {"!", "root:!:19000::::::\n", "!", false, Sulogin::locked},
      {"*", "root:*:19000::::::\n", "*", false, Sulogin::locked},
      {"!!", "root:!!:19000::::::\n", "!!", false, Sulogin::locked},
      {"! before a valid hash", "root:!{H}:19000::::::\n", "pw", false, Sulogin::failure},
      {"empty hash, some line", "root::19000::::::\n", "anything", false, Sulogin::accept},
      {"empty hash, empty line", "root::19000::::::\n", "", false, Sulogin::accept},
      {"a line without colon above", "daemon:*:1\nnocolon\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"an empty line above", "\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"a line without colon below", "root:{H}:1\nnocolon\n", "pw", true, Sulogin::accept},
      {"duplicates: the first counts (locked)", "root:!:1\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"duplicates: the first counts (valid)", "root:{H}:1\nroot:!:1\n", "pw", true, Sulogin::accept},
      {"CRLF lines", "daemon:*:1\r\nroot:{H}:1\r\n", "pw", true, Sulogin::accept},
      {"a typed password ending in CR", "root:{H}:1\n", "pw\r", false, Sulogin::failure},
      {"no root line", "daemon:{H}:1\n", "pw", false, Sulogin::locked},
      {"not UTF-8", "daemon:\xff:1\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"unreadable", "<directory>", "pw", false, Sulogin::locked},
  };
  const std::string probe = fenko::testing::identity_probe_path();
  const std::string sulogin_prompt = "Give root password for maintenance\n(or press Control-D to continue): ";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto session = [&](const std::vector<std::string>& args, fenko::testing::RunOptions::Ids ids,
                       std::string input) {
      auto s = std::make_unique<login_fixture::Session>("");
      if (row.shadow == "<directory>") {
        ::unlink(s->etc.file("shadow").c_str());
        ::mkdir(s->etc.file("shadow").c_str(), 0755);
      } else {
        s->etc.write("shadow", expand(row.shadow, hash));
      }
      auto o = s->options(args, std::move(input), ids);
      o.binds["/bin/sh"] = probe;
      return std::make_pair(std::move(s), o);
    };
    {
      SCOPED_TRACE("login");
      const std::string line = row.typed + "\n";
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
