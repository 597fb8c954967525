/*
 * Runs qzchfn against the account files of an Accounts object and compares its output, exit status
 * and the resulting passwd text exactly. A test builds Accounts, takes run options from it for the
 * arguments, typed input and USER, runs the program and reads the file back through the same
 * object. The tables build new Accounts for each case, so no case starts from the result of
 * another. Refusals and failed writes must leave the old text in place, while a lost success line
 * comes after the change has been made.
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

class Chfn : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

// Expected files are put together from these lines in the order root, ann, bob, so they have to
// agree with the text Accounts starts from.
const std::string kRootLine = "root:x:0:0:root:/root:/bin/sh\n";
const std::string kBobLine = "bob:x:1001:1001::/home/bob:/bin/bash\n";
// Only the fifth field varies. Where another account is changed, ann keeps "Ann
// Lee,12,555,777,extra", which is her starting value.
std::string ann_line(const std::string& finger) {
  return "ann:x:1000:1000:" + finger + ":/home/ann:/bin/sh\n";
}
const std::string kChanged = "Finger information changed.\n";
// The brackets hold the stored items. The prompts follow each other without a newline because the
// typed input is not echoed into the output.
const std::string kAnnPrompts = "Full Name [Ann Lee]: Room Number [12]: Work Phone [555]: Home Phone [777]: ";

TEST_F(Chfn, Changes) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    // No value means USER is not set and the account is root; an empty string is a set USER and is
    // looked up as the name ''.
    std::optional<std::string> user;
    std::string out;
    std::string passwd;
  };
  // Answers at the prompts rebuild the field from four items, so "extra" is lost; options replace
  // items in place and keep it. Missing items are filled up to three commas first: "root" with -r
  // 5 becomes "root,5,,", and bob's empty field with -h 42 becomes ",,,42". With an option given
  // no prompt appears and the input plays no part.
  const std::vector<Case> cases = {
      {"interactive, four empty answers: the fifth item is dropped",
       {"ann"},
       "\n\n\n\n",
       std::nullopt,
       kAnnPrompts + kChanged,
       kRootLine + ann_line("Ann Lee,12,555,777") + kBobLine},
      {"interactive answers, then the end of input",
       {"ann"},
       "Ann Smith\n\n666\n",
       std::nullopt,
       kAnnPrompts + kChanged,
       kRootLine + ann_line("Ann Smith,12,666,777") + kBobLine},
      {"interactive, empty finger information, end of input at once",
       {"bob"},
       "",
       std::nullopt,
       "Full Name []: Room Number []: Work Phone []: Home Phone []: " + kChanged,
       kRootLine + ann_line("Ann Lee,12,555,777,extra") + "bob:x:1001:1001:,,,:/home/bob:/bin/bash\n"},
      {"interactive, an answer that is not UTF-8 keeps the value",
       {"ann"},
       "\xff\nR\n",
       std::nullopt,
       kAnnPrompts + kChanged,
       kRootLine + ann_line("Ann Lee,R,555,777") + kBobLine},
      {"direct: work phone, later items kept",
       {"-w", "999", "ann"},
       "Ignored\n",
       std::nullopt,
       kChanged,
       kRootLine + ann_line("Ann Lee,12,999,777,extra") + kBobLine},
      {"direct: empty finger information gets three commas first",
       {"-h", "42", "bob"},
       "",
       std::nullopt,
       kChanged,
       kRootLine + ann_line("Ann Lee,12,555,777,extra") + "bob:x:1001:1001:,,,42:/home/bob:/bin/bash\n"},
      {"direct: an empty value empties the item",
       {"--full-name=", "--room", "7", "ann"},
       "",
       std::nullopt,
       kChanged,
       kRootLine + ann_line(",7,555,777,extra") + kBobLine},
      {"USER names the account",
       {"--home-phone", "1"},
       "",
       "ann",
       kChanged,
       kRootLine + ann_line("Ann Lee,12,555,1,extra") + kBobLine},
      {"without USER the account is root",
       {"-r", "5"},
       "",
       std::nullopt,
       kChanged,
       "root:x:0:0:root,5,,:/root:/bin/sh\n" + ann_line("Ann Lee,12,555,777,extra") + kBobLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    const auto r = fenko::testing::run("qzchfn", accounts.options(c.args, c.input, c.user));
    fenko::testing::expect_result(r, c.out, "", 0);
    // The whole file is compared, so a change to another user's line fails the case too.
    EXPECT_EQ(accounts.passwd(), c.passwd);
    // The temporary file of the rewrite must be gone after a success; FailedWrite shows the run
    // where one stays.
    EXPECT_EQ(accounts.leftovers(), std::vector<std::string>{});
  }
}

// Refusals change nothing: the file stays byte for byte, on the same inode.
TEST_F(Chfn, Refusals) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::optional<std::string> user;
    fenko::testing::RunOptions::Ids ids;
    std::string out;
    std::string err;
  };
  const auto root = fenko::testing::all_ids(0);
  const auto user = fenko::testing::caller_ids(4242, 4242, 4242, 4242);
  // The text starts with a blank because it follows the item's name directly.
  const std::string rule = " must not contain ':', ',' or control characters\n";
  // Permission comes before the look-up: 'nosuch' is "may not change" for an ordinary caller and
  // "not found" for root. With -w "1,2" and -h "a:b" both bad, only Work Phone is named. A bad
  // answer at the first prompt is reported after all four prompts have been printed.
  const std::vector<Case> cases = {
      {"a colon in the full name",
       {"-f", "Ann:Lee", "ann"},
       "",
       std::nullopt,
       root,
       "",
       "chfn: Full Name" + rule},
      {"the first refused item is named",
       {"-f", "ok", "-w", "1,2", "-h", "a:b", "ann"},
       "",
       std::nullopt,
       root,
       "",
       "chfn: Work Phone" + rule},
      {"a control character", {"-r", "a\tb", "ann"}, "", std::nullopt, root, "", "chfn: Room Number" + rule},
      {"DEL", {"-h", "\x7f", "ann"}, "", std::nullopt, root, "", "chfn: Home Phone" + rule},
      {"a colon typed at the prompt, after all prompts",
       {"ann"},
       "Ann:Lee\n",
       std::nullopt,
       root,
       kAnnPrompts,
       "chfn: Full Name" + rule},
      {"a carriage return stays in the answer",
       {"ann"},
       "\n\nx\r\n",
       std::nullopt,
       root,
       kAnnPrompts,
       "chfn: Work Phone" + rule},
      {"not root, for a user that does not exist",
       {"nosuch"},
       "",
       std::nullopt,
       user,
       "",
       "chfn: you may not change the finger info for 'nosuch'\n"},
      {"not root, USER grants nothing",
       {"-f", "X"},
       "",
       "root",
       user,
       "",
       "chfn: you may not change the finger info for 'root'\n"},
      {"unknown user", {"-f", "X", "nosuch"}, "", std::nullopt, root, "", "chfn: user 'nosuch' not found\n"},
      {"empty USER", {"-f", "X"}, "", "", root, "", "chfn: user '' not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    // A rewrite puts a new file in place, so an equal inode shows that nothing was written, even
    // if the bytes would have come out the same.
    const ino_t inode = accounts.passwd_inode();
    auto o = accounts.options(c.args, c.input, c.user);
    o.ids = c.ids;
    fenko::testing::expect_result(fenko::testing::run("qzchfn", o), c.out, c.err, 1);
    EXPECT_EQ(accounts.passwd(), account_files::kPasswd);
    EXPECT_EQ(accounts.passwd_inode(), inode);
  }
}

// Lines of other users and other forms pass through; CRLF becomes LF and the
// last line gets its newline; every line of the user is rewritten.
TEST_F(Chfn, RewriteOfTheWholeFile) {
  // Lines are matched by name alone: the second ann line has another user ID and is still
  // rewritten. The eighth field is cut off, the line with four fields passes through, and "Ann"
  // without commas becomes "New,,,".
  Accounts accounts(
      "# comment\r\n"
      "ann:x:1000:1000:Ann:/home/ann:/bin/sh:eighth\r\n"
      "ann:x:1000:1000\n"
      "\n"
      "ann:y:1:1:Other:/h:/s");
  const auto r = fenko::testing::run("qzchfn", accounts.options({"-f", "New", "ann"}));
  fenko::testing::expect_result(r, kChanged, "", 0);
  EXPECT_EQ(accounts.passwd(),
            "# comment\n"
            "ann:x:1000:1000:New,,,:/home/ann:/bin/sh\n"
            "ann:x:1000:1000\n"
            "\n"
            "ann:y:1:1:New,,,:/h:/s\n");
}

// The user database knows the account, but no line of /etc/passwd is its
// own with seven fields: the rewrite finds nobody.
TEST_F(Chfn, UserNotFoundByTheRewrite) {
  Accounts accounts;
  // The look-up must read the passwd file written below, so the name service is set to files.
  accounts.etc.write("nsswitch.conf", "passwd: files\ngroup: files\n");
  // The ann line has six fields, one too few for the rewrite.
  const std::string passwd = "root:x:0:0:root:/root:/bin/sh\nann:x:1000:1000:Ann:/home/ann\n";
  accounts.etc.write("passwd", passwd);
  const auto r = fenko::testing::run("qzchfn", accounts.options({"-f", "X", "ann"}));
  // The quoted name marks the message of the look-up. When the look-up already fails, the rewrite
  // is not reached and there is nothing to test.
  if (r.err == "chfn: user 'ann' not found\n") GTEST_SKIP() << "the user database does not take six fields";
  fenko::testing::expect_result(r, "", "chfn: user not found\n", 1);
  EXPECT_EQ(accounts.passwd(), passwd);
}

// Mode, owner and group of the file are carried over whatever the umask; the
// file is a new one.
TEST_F(Chfn, KeepsModeOwnerAndGroup) {
  struct Case {
    std::string name;
    mode_t mode;
    gid_t group;
    mode_t umask;
  };
  // A mode given only at creation would lose bits to the umask: 0640 under 077 would end as 0600.
  // Umask 0 catches the opposite error, a file left more open than before.
  const std::vector<Case> cases = {
      {"0644 under umask 0", 0644, 0, 0},
      {"0644 under umask 077", 0644, 0, 077},
      {"0640 group 42 under umask 0", 0640, 42, 0},
      {"0640 group 42 under umask 077", 0640, 42, 077},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts accounts;
    ASSERT_EQ(::chmod(accounts.etc.file("passwd").c_str(), c.mode), 0);
    ASSERT_EQ(::chown(accounts.etc.file("passwd").c_str(), 0, c.group), 0);
    const ino_t inode = accounts.passwd_inode();
    auto o = accounts.options({"-r", "9", "ann"});
    o.umask = c.umask;
    fenko::testing::expect_result(fenko::testing::run("qzchfn", o), kChanged, "", 0);
    struct stat st{};
    ASSERT_EQ(::stat(accounts.etc.file("passwd").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, c.group);
    // A different inode shows that mode, owner and group were carried to a new file and did not
    // just stay on the old one.
    EXPECT_NE(st.st_ino, inode);
    EXPECT_EQ(accounts.leftovers(), std::vector<std::string>{});
  }
}

// A write that fails (the file size limit) ends with the error; the account
// file is untouched and the temporary file stays.
TEST_F(Chfn, FailedWrite) {
  Accounts accounts;
  auto o = accounts.options({"-f", "X", "ann"});
  // The root line alone has 30 bytes, so the new text cannot fit. The program has to survive the
  // limit and report the error, not end by SIGXFSZ.
  o.file_size_limit = 16;
  fenko::testing::expect_result(fenko::testing::run("qzchfn", o), "", "chfn: File too large (os error 27)\n",
                                1);
  EXPECT_EQ(accounts.passwd(), account_files::kPasswd);
  EXPECT_EQ(accounts.leftovers().size(), 1u);
}

// Without the lock the program must give up before it touches the file, with status 1.
TEST_F(Chfn, LockThatCannotBeTaken) {
  Accounts accounts;
  accounts.block_lock();
  fenko::testing::expect_result(fenko::testing::run("qzchfn", accounts.options({"-f", "X", "ann"})), "",
                                "chfn: cannot lock /etc/passwd; try again later\n", 1);
  EXPECT_EQ(accounts.passwd(), account_files::kPasswd);
}

// A reader that has gone never stops the rewrite: the prompts and the
// success line are dropped without a word.
TEST_F(Chfn, ClosedOutputPipe) {
  Accounts accounts;
  auto o = accounts.options({"ann"}, "Ann Smith\n\n\n\n");
  o.stdout_reader_gone = true;
  // Nobody reads the output, so only the status and the file below can show that the change was
  // made.
  fenko::testing::expect_result(fenko::testing::run("qzchfn", o), "", "", 0);
  EXPECT_EQ(accounts.passwd(), kRootLine + ann_line("Ann Smith,12,555,777") + kBobLine);
}

// A prompt that cannot be written (a full device) ends nothing; the success
// line that cannot be written is reported.
TEST_F(Chfn, FullOutputDevice) {
  Accounts accounts;
  auto o = accounts.options({"ann"}, "Ann Smith\n\n\n\n");
  o.stdout_file = "/dev/full";
  const auto r = fenko::testing::run("qzchfn", o);
  fenko::testing::expect_result(r, "", "chfn: write error: No space left on device (os error 28)\n", 1);
  // The change stands although the status is 1: here the failure concerns the success line, so a
  // caller cannot read status 1 as "nothing changed".
  EXPECT_EQ(accounts.passwd(), kRootLine + ann_line("Ann Smith,12,555,777") + kBobLine);
}

TEST_F(Chfn, HelpAndOptions) {
  // The list holds two options the program does not take, an option without its value, and one
  // operand too many.
  fenko::testing::expect_usage_errors("qzchfn", {{"--version"}, {"-V"}, {"-f"}, {"a", "b"}});
  // "-h" is the home phone: without a value it is a usage error, not help.
  fenko::testing::expect_usage_errors("qzchfn", {{"-h"}});
}

}  // namespace
