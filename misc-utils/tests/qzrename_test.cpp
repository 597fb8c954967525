// rename in temporary directories made by the test: the new names made from
// expression and replacement, the arrow lines, "-o" and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

const std::string kMissing = "No such file or directory (os error 2)";

// lstat does not follow links, so a dangling link counts as present.
bool present(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Sets the test's directory as the working directory, so file names, and the messages that repeat
// them, stay relative.
RunOptions in(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.cwd = dir.path();
  o.args = std::move(args);
  return o;
}

// One file NAME (its parent directories made first) renamed by EXPRESSION and
// REPLACEMENT: to NEW_NAME with nothing written, or, with `err` set, that
// message and status 1 and the file left in place.
struct Renaming {
  std::string expression, replacement, name, new_name, err;
};

// Only the first match is replaced, so foo.o becomes f0o.o and v12.3 becomes vN.3. The alternative
// written first wins: "a|ab" takes just the a of "ab" and leaves Xb. The expression works on the
// whole path, so for a/a the directory part is changed, and the rename fails because there is no
// directory b.
TEST(Rename, NewNames) {
  // A reference without braces takes in as many letters, digits and underscores as it can. "$1x"
  // is therefore the unknown group "1x" and gives nothing: fo becomes o, and notes.txt gets an
  // empty name, which fails as missing. "${1}x" ends the reference at the brace and gives fxo,
  // while "$base.o" ends at the dot. A number too large for any group also gives nothing. "$$" is
  // one dollar, and a dollar that starts no valid reference stays as it is.
  const std::vector<Renaming> cases = {
      {"o", "0", "foo.o", "f0o.o", ""},
      {"", "x_", "f", "x_f", ""},
      {"([a-z]+)[.]txt", "${1}.md", "notes.txt", "notes.md", ""},
      {"([a-z]+)[.]txt", "$1x", "notes.txt", "", "rename: notes.txt: " + kMissing + "\n"},
      {"(f)", "$1x", "fo", "o", ""},
      {"(f)", "${1}x", "fo", "fxo", ""},
      {"a", "b", "a/a", "", "rename: a/a: " + kMissing + "\n"},
      {"f", "$$", "f", "$", ""},
      {"f", "g$", "f", "g$", ""},
      {"f", "${}", "f", "${}", ""},
      {"f", "${1", "f", "${1", ""},
      {"f", "$-", "f", "$-", ""},
      {"o", "<$0>", "foo", "f<o>o", ""},
      {"(x)?f", "[$1]", "f", "[]", ""},
      {"f", "${99999999999999999999}g", "f", "g", ""},
      {"(?P<base>[a-z]+)\\.c", "${base}.o", "m.c", "m.o", ""},
      {"(?P<base>[a-z]+)\\.c", "$base.o", "m.c", "m.o", ""},
      {"(?P<base>[a-z]+)\\.c", "$nobase.o", "m.c", ".o", ""},
      {"(?i)F", "g", "f", "g", ""},
      {"a|ab", "X", "ab", "Xb", ""},
      {"^b", "X", "ab", "", ""},
      {"b$", "X", "ab", "aX", ""},
      {"\\d+", "N", "v12.3", "vN.3", ""},
  };
  for (const Renaming& c : cases) {
    SCOPED_TRACE(c.expression + " / " + c.replacement + " / " + c.name);
    TempDir dir;
    // The directory made is "a" whatever the row says, so a new row with another directory in its
    // name needs a change here.
    if (c.name.find('/') != std::string::npos) {
      ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0755), 0);
    }
    dir.write(c.name, "x");
    const auto result = fenko::testing::run("qzrename", in(dir, {c.expression, c.replacement, c.name}));
    // The error is tested first, because rows that fail leave new_name empty too, just like rows
    // without a match.
    if (!c.err.empty()) {
      fenko::testing::expect_result(result, "", c.err, 1);
      EXPECT_TRUE(present(dir.file(c.name)));
    } else if (c.new_name.empty()) {  // no match: nothing happens
      fenko::testing::expect_result(result, "", "", 0);
      EXPECT_TRUE(present(dir.file(c.name)));
    } else {
      fenko::testing::expect_result(result, "", "", 0);
      // This requires new_name to differ from name; a row that expects an unchanged name belongs
      // in the branch above.
      EXPECT_FALSE(present(dir.file(c.name)));
      EXPECT_EQ(fenko::testing::read_bytes(dir.file(c.new_name)), "x");
    }
  }
}

TEST(Rename, InvalidExpressionBeforeAnyFile) {
  TempDir dir;
  dir.write("a", "x");
  // The expression is compiled before the files are looked at, so a bad one fails even when no
  // files are given. A valid one without files does nothing and returns 0.
  const std::vector<Case> cases = {
      {"back-reference",
       {"(a)\\1", "b", "a"},
       "",
       "rename: invalid regex: invalid escape sequence: \\1\n",
       1},
      {"look-ahead", {"(?=a)", "b", "a"}, "", "rename: invalid regex: invalid perl operator: (?=\n", 1},
      {"double repetition",
       {"-o", "a**", "b", "a"},
       "",
       "rename: invalid regex: bad repetition operator: **\n",
       1},
      {"no files", {"a**", "b"}, "", "rename: invalid regex: bad repetition operator: **\n", 1},
      {"no files, valid", {"a", "b"}, "", "", 0},
  };
  // All rows run in the one directory, so none of them may rename a; the two checks below prove
  // that none did.
  fenko::testing::expect_cases("qzrename", cases, in(dir, {}));
  EXPECT_TRUE(present(dir.file("a")));
  EXPECT_FALSE(present(dir.file("b")));
}

// The steps depend on their order: the dry run and the rename of a to itself must leave a in place
// for the last one. The rename to the same name writes no arrow line even with "-v". In the last
// run the option stands between the operands and still works.
TEST(Rename, ArrowLines) {
  TempDir dir;
  dir.write("a", "x");
  fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, {"-n", "-v", "a", "b", "a"})), "",
                                "`a' -> `b'\n", 0);
  EXPECT_TRUE(present(dir.file("a")));
  fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, {"-v", "a", "a", "a"})), "", "", 0);
  fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, {"a", "b", "-v", "a"})), "",
                                "`a' -> `b'\n", 0);
  EXPECT_FALSE(present(dir.file("a")));
  EXPECT_EQ(fenko::testing::read_bytes(dir.file("b")), "x");
}

TEST(Rename, ExistingNewName) {
  const std::string refused = "rename: a not renamed: b already exists\n";
  struct Run {
    std::vector<std::string> flags;
    std::string err;
    int status;
    std::string a, b;  // contents afterwards ("" for gone)
  };
  // With "-o" the refusal comes before the arrow line, so "-v" adds nothing, and "-n" reports the
  // refusal with status 1 as well. Without "-o" the file b is replaced and holds the content of a.
  const std::vector<Run> runs = {
      {{"-o"}, refused, 1, "1", "2"},
      {{"-o", "-n"}, refused, 1, "1", "2"},
      {{"-o", "-v"}, refused, 1, "1", "2"},
      {{}, "", 0, "", "1"},
  };
  for (const Run& r : runs) {
    TempDir dir;
    dir.write("a", "1");
    dir.write("b", "2");
    std::vector<std::string> args = r.flags;
    args.insert(args.end(), {"a", "b", "a"});
    fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, args)), "", r.err, r.status);
    // An empty string can stand for a missing file because no row expects an empty one.
    EXPECT_EQ(present(dir.file("a")) ? fenko::testing::read_bytes(dir.file("a")) : "", r.a);
    EXPECT_EQ(fenko::testing::read_bytes(dir.file("b")), r.b);
  }
}

TEST(Rename, DanglingLinkReplacedUnderNoOverwrite) {
  TempDir dir;
  dir.write("a", "1");
  // The name b is taken, but what it points to does not exist. "-o" is expected to treat such a
  // name as free and to replace the link itself.
  ASSERT_EQ(::symlink("nowhere", dir.file("b").c_str()), 0);
  fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, {"-o", "-v", "a", "b", "a"})), "",
                                "`a' -> `b'\n", 0);
  struct stat st{};
  // lstat looks at b itself: a regular file here shows that the link was replaced, not written
  // through.
  ASSERT_EQ(::lstat(dir.file("b").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(present(dir.file("a")));
}

// With "-o" the rename itself refuses an existing name: a name made between
// the test and the rename (the refusal stands in for it here) is reported
// like one found by the test; a filesystem without the refusal gets the plain
// rename.
TEST(Rename, NoOverwriteInTheRenameItself) {
  struct Refusal {
    int error;
    std::string err;
    int status;
    bool renamed;
  };
  // The arrow line is written before the rename is tried, so it precedes each failure. EEXIST
  // gives the same message as a name found beforehand. EINVAL leads to the plain rename, which
  // succeeds, while EACCES is reported and not tried again in another way.
  const std::vector<Refusal> refusals = {
      {EEXIST, "`a' -> `b'\nrename: a not renamed: b already exists\n", 1, false},
      {EINVAL, "`a' -> `b'\n", 0, true},
      {EACCES, "`a' -> `b'\nrename: a: Permission denied (os error 13)\n", 1, false},
  };
  for (const Refusal& r : refusals) {
    TempDir dir;
    dir.write("a", "1");
    RunOptions o = in(dir, {"-o", "-v", "a", "b", "a"});
    o.fence = {{.syscall = "renameat2", .error = r.error}};
    const auto result = fenko::testing::run("qzrename", o);
    fenko::testing::expect_result(result, "", r.err, r.status);
    // One fenced call shows that renameat2 was really reached; without this the EINVAL row would
    // also pass if the plain rename were used from the start.
    EXPECT_EQ(result.fenced.size(), 1u);
    EXPECT_EQ(present(dir.file("b")), r.renamed);
    EXPECT_EQ(present(dir.file("a")), !r.renamed);
  }
}

// The missing a2 stands between two files that exist, so b3 shows that the loop goes on after a
// failure, and the status stays 1 although the last rename succeeds.
TEST(Rename, EveryFileAttempted) {
  TempDir dir;
  dir.write("a1", "1");
  dir.write("a3", "3");
  fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, {"a", "b", "a1", "a2", "a3"})), "",
                                "rename: a2: " + kMissing + "\n", 1);
  EXPECT_TRUE(present(dir.file("b1")));
  EXPECT_TRUE(present(dir.file("b3")));
}

TEST(Rename, DirectoryWithoutWritePermission) {
  // Root is needed to start the run as another user.
  skip_unless_root();
  TempDir dir;  // owned by root, mode 0755
  dir.write("a", "1");
  RunOptions o = in(dir, {"a", "b", "a"});
  o.drop_privileges = true;
  fenko::testing::expect_result(fenko::testing::run("qzrename", o), "",
                                "rename: a: Permission denied (os error 13)\n", 1);
  EXPECT_TRUE(present(dir.file("a")));
}

// A rename between two names of one file does nothing by itself: the old
// name is removed afterwards. One entry reached by two texts stays.
TEST(Rename, TwoNamesOfOneFile) {
  struct Run {
    std::string name;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> present, gone;
  };
  // The four names h1, h2, d/h and e/h are links to one file. In the first two rows the old name
  // must go although rename itself changes nothing. Replacing "^" by "./" turns h1 into ./h1,
  // which is the same directory entry, and removing that would remove the name that has to stay.
  // The "-n" row writes its arrow line and keeps both names.
  const std::vector<Run> runs = {
      {"two names in one directory", {"-v", "1", "2", "h1"}, "`h1' -> `h2'\n", {"h2"}, {"h1"}},
      {"two names in two directories", {"d/", "e/", "d/h"}, "", {"e/h", "h1", "h2"}, {"d/h"}},
      {"one entry, two texts", {"^", "./", "h1"}, "", {"h1", "h2"}, {}},
      {"no act", {"-n", "1", "2", "h1"}, "`h1' -> `h2'\n", {"h1", "h2"}, {}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    dir.write("h1", "h\n");
    ASSERT_EQ(::link(dir.file("h1").c_str(), dir.file("h2").c_str()), 0);
    // Both directories must exist before the links inside them are made.
    for (const char* sub : {"d", "e"}) ASSERT_EQ(::mkdir(dir.file(sub).c_str(), 0755), 0);
    ASSERT_EQ(::link(dir.file("h1").c_str(), dir.file("d/h").c_str()), 0);
    ASSERT_EQ(::link(dir.file("h1").c_str(), dir.file("e/h").c_str()), 0);
    fenko::testing::expect_result(fenko::testing::run("qzrename", in(dir, r.args)), "", r.err, 0);
    // Reading the content proves more than presence: the name still leads to the shared file.
    for (const auto& name : r.present) EXPECT_EQ(fenko::testing::read_bytes(dir.file(name)), "h\n") << name;
    for (const auto& name : r.gone) EXPECT_FALSE(present(dir.file(name))) << name;
  }
}

// The old name cannot be removed: its message and status 1.
TEST(Rename, TwoNamesOfOneFileInADirectoryWithoutWritePermission) {
  skip_unless_root();
  TempDir dir;  // owned by root, mode 0755
  dir.write("h1", "h\n");
  ASSERT_EQ(::link(dir.file("h1").c_str(), dir.file("h2").c_str()), 0);
  RunOptions o = in(dir, {"1", "2", "h1"});
  o.drop_privileges = true;
  // The message names the old name h1, the one that could not be removed, and both names are still
  // there afterwards.
  fenko::testing::expect_result(fenko::testing::run("qzrename", o), "",
                                "rename: h1: Permission denied (os error 13)\n", 1);
  EXPECT_TRUE(present(dir.file("h1")));
  EXPECT_TRUE(present(dir.file("h2")));
}

TEST(Rename, HelpAndUsage) {
  fenko::testing::expect_help("qzrename",
                              "Rename files\n\n"
                              "Usage: qzrename [OPTIONS] <EXPRESSION> <REPLACEMENT> [FILES]...\n\n"
                              "Arguments:\n"
                              "  <EXPRESSION>   Expression (from)\n"
                              "  <REPLACEMENT>  Replacement (to)\n"
                              "  [FILES]...     Files\n\n"
                              "Options:\n"
                              "  -v, --verbose       Verbose\n"
                              "  -n, --no-act        Do not act, only show\n"
                              "  -o, --no-overwrite  Override existing files\n"
                              "  -h, --help          Print help\n");
  // Expression and replacement are both required, so no arguments and a single one are refused.
  // The expression must also be UTF-8.
  fenko::testing::expect_usage_errors("qzrename", {{}, {"a"}, {"-x", "a", "b"}, {"\xff", "b"}});
}

}  // namespace
