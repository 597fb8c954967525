/*
 * Runs qzchsh on account files made by Accounts and checks which shells it takes, what it prints
 * and what it leaves in passwd. The shell, from -s or from the prompt, must match a line of the
 * shells text that a case hands to Accounts; only then is the account's line rewritten. The other
 * tests cover the plain listing, a blocked lock, a failed write, a closed output pipe and the
 * file's mode and group.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "account_files_fixture.hpp"
#include "fenko/testing.hpp"

namespace {

using account_files::Accounts;

class Chsh : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

const std::string kRootLine = "root:x:0:0:root:/root:/bin/sh\n";
const std::string kAnnLine = "ann:x:1000:1000:Ann Lee,12,555,777,extra:/home/ann:/bin/sh\n";
const std::string kBobLine = "bob:x:1001:1001::/home/bob:/bin/bash\n";
const std::string kChanged = "Shell changed.\n";

// The whole expected file, with only the last field of ann's line replaced; root and bob must come
// through unchanged.
std::string ann_with(const std::string& shell) {
  return kRootLine + "ann:x:1000:1000:Ann Lee,12,555,777,extra:/home/ann:" + shell + "\n" + kBobLine;
}

TEST_F(Chsh, Changes) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::optional<std::string> user;
    // The text of /etc/shells for this case.
    std::string shells;
    std::string out;
    std::string passwd;
  };
  const std::string shells = account_files::kShells;
  // Blanks at the end of a listed line do not count, so the line " " becomes the empty string and
  // permits the empty shell. A "#" starts no comment here. The prompt takes one line, so "rest" is
  // left alone, and an empty answer stands for the shell in brackets.
  const std::vector<Case> cases = {
      {"-s with a listed shell",
       {"-s", "/usr/bin/zsh", "ann"},
       "",
       std::nullopt,
       shells,
       kChanged,
       ann_with("/usr/bin/zsh")},
      {"a line with trailing blanks and CRLF permits the bare shell",
       {"-s", "/bin/bash", "ann"},
       "",
       std::nullopt,
       shells,
       kChanged,
       ann_with("/bin/bash")},
      {"a # line is a shell like any other",
       {"-s", "# login shells", "ann"},
       "",
       std::nullopt,
       shells,
       kChanged,
       ann_with("# login shells")},
      {"a blank line permits the empty shell",
       {"--shell=", "ann"},
       "",
       std::nullopt,
       "/bin/sh\n \n",
       kChanged,
       ann_with("")},
      {"the prompt's answer",
       {"ann"},
       "/bin/bash\nrest\n",
       std::nullopt,
       shells,
       "New shell [/bin/sh]: " + kChanged,
       ann_with("/bin/bash")},
      {"an empty answer keeps the listed shell",
       {"ann"},
       "\n",
       std::nullopt,
       shells,
       "New shell [/bin/sh]: " + kChanged,
       ann_with("/bin/sh")},
      {"USER names the account", {"-s", "/bin/bash"}, "", "ann", shells, kChanged, ann_with("/bin/bash")},
      {"without USER the account is root",
       {"-s", "/bin/bash"},
       "",
       std::nullopt,
       shells,
       kChanged,
       "root:x:0:0:root:/root:/bin/bash\n" + kAnnLine + kBobLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts(account_files::kPasswd, c.shells);
    const auto r = fenko::testing::run("qzchsh", accounts.options(c.args, c.input, c.user));
    fenko::testing::expect_result(r, c.out, "", 0);
    EXPECT_EQ(accounts.passwd(), c.passwd);
    EXPECT_EQ(accounts.leftovers(), std::vector<std::string>{});
  }
}

TEST_F(Chsh, Refusals) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    fenko::testing::RunOptions::Ids ids;
    std::optional<std::string> shells;  // no value: /etc/shells cannot be read
    std::string out;
    std::string err;
  };
  const auto root = fenko::testing::all_ids(0);
  const auto user = fenko::testing::caller_ids(4242, 4242, 4242, 4242);
  const std::string shells = account_files::kShells;
  // The caller's right is checked first, so an ordinary user learns nothing about 'nosuch'. With
  // -s the current shell is not needed and a missing name shows up only in the rewrite; without -s
  // the prompt needs that shell, so the look-up fails earlier with the other message. The two
  // blanks in one message are the separator and the blank of " /bin/sh".
  const std::vector<Case> cases = {
      {"not listed",
       {"-s", "/bin/csh", "ann"},
       "",
       root,
       shells,
       "",
       "chsh: /bin/csh is not listed in /etc/shells\n"},
      {"a leading blank is not trimmed",
       {"-s", " /bin/sh", "ann"},
       "",
       root,
       shells,
       "",
       "chsh:  /bin/sh is not listed in /etc/shells\n"},
      {"the kept shell must be listed too",
       {"bob"},
       "\n",
       root,
       "/bin/sh\n",
       "New shell [/bin/bash]: ",
       "chsh: /bin/bash is not listed in /etc/shells\n"},
      {"/etc/shells unreadable lists nothing",
       {"-s", "/bin/sh", "ann"},
       "",
       root,
       std::nullopt,
       "",
       "chsh: /bin/sh is not listed in /etc/shells\n"},
      {"-s for a name without a line: the rewrite finds nobody",
       {"-s", "/bin/sh", "nosuch"},
       "",
       root,
       shells,
       "",
       "chsh: user not found\n"},
      {"no -s and an unknown user", {"nosuch"}, "", root, shells, "", "chsh: user 'nosuch' not found\n"},
      {"not root, before any look-up",
       {"nosuch"},
       "",
       user,
       shells,
       "",
       "chsh: you may not change the shell for 'nosuch'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty text only fills the gap until the block below replaces the file.
    Accounts accounts(account_files::kPasswd, c.shells.value_or(""));
    // Root can read a file of any mode, so permission bits would not make it unreadable. A
    // directory under that name does: reading it fails.
    if (!c.shells) {
      ASSERT_EQ(::unlink(accounts.etc.file("shells").c_str()), 0);
      ASSERT_EQ(::mkdir(accounts.etc.file("shells").c_str(), 0755), 0);
    }
    const ino_t inode = accounts.passwd_inode();
    auto o = accounts.options(c.args, c.input);
    o.ids = c.ids;
    fenko::testing::expect_result(fenko::testing::run("qzchsh", o), c.out, c.err, 1);
    EXPECT_EQ(accounts.passwd(), account_files::kPasswd);
    // An equal inode shows that the file was not replaced by one with the same text.
    EXPECT_EQ(accounts.passwd_inode(), inode);
  }
}

// "-l" prints /etc/shells as it stands, for anyone, and does nothing else.
TEST_F(Chsh, List) {
  Accounts accounts;
  // An unlisted shell and an unknown user are given on purpose: with -l neither may cause an
  // error.
  auto o = accounts.options({"-l", "-s", "/bin/csh", "nosuch"});
  o.ids = fenko::testing::caller_ids(4242, 4242, 4242, 4242);
  fenko::testing::expect_result(fenko::testing::run("qzchsh", o), account_files::kShells, "", 0);
  EXPECT_EQ(accounts.passwd(), account_files::kPasswd);

  // For the listing a missing file is an error of its own, while a check of a shell treats an
  // unreadable file as an empty list.
  ASSERT_EQ(::unlink(accounts.etc.file("shells").c_str()), 0);
  fenko::testing::expect_result(fenko::testing::run("qzchsh", accounts.options({"--list"})), "",
                                "chsh: /etc/shells: No such file or directory (os error 2)\n", 1);
}

TEST_F(Chsh, LockAndWriteFailures) {
  Accounts locked;
  locked.block_lock();
  fenko::testing::expect_result(fenko::testing::run("qzchsh", locked.options({"-s", "/bin/bash", "ann"})), "",
                                "chsh: cannot lock /etc/passwd; try again later\n", 1);
  EXPECT_EQ(locked.passwd(), account_files::kPasswd);

  // New account files are needed here: the blocked lock of the first set would end the run before
  // any write.
  Accounts full;
  auto o = full.options({"-s", "/bin/bash", "ann"});
  // The root line alone has 30 bytes, so the write fails part way; the old file stays and one
  // temporary file is left.
  o.file_size_limit = 16;
  fenko::testing::expect_result(fenko::testing::run("qzchsh", o), "", "chsh: File too large (os error 27)\n",
                                1);
  EXPECT_EQ(full.passwd(), account_files::kPasswd);
  EXPECT_EQ(full.leftovers().size(), 1u);
}

// The prompt and the success line are both lost, yet the answer is read, the shell is changed and
// the status is 0.
TEST_F(Chsh, ClosedOutputPipe) {
  Accounts accounts;
  auto o = accounts.options({"ann"}, "/bin/bash\n");
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzchsh", o), "", "", 0);
  EXPECT_EQ(accounts.passwd(), ann_with("/bin/bash"));
}

TEST_F(Chsh, KeepsMode) {
  Accounts accounts;
  ASSERT_EQ(::chmod(accounts.etc.file("passwd").c_str(), 0640), 0);
  ASSERT_EQ(::chown(accounts.etc.file("passwd").c_str(), 0, 42), 0);
  auto o = accounts.options({"-s", "/bin/bash", "ann"});
  // Under this umask a file created with 0640 would end as 0600, so the mode must be set again on
  // the new file.
  o.umask = 077;
  fenko::testing::expect_result(fenko::testing::run("qzchsh", o), kChanged, "", 0);
  struct stat st{};
  ASSERT_EQ(::stat(accounts.etc.file("passwd").c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, 42u);
}

}  // namespace
