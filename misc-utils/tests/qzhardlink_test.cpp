// hardlink in temporary directories made by the test; each walked directory
// holds one file, so the order in which files are found is fixed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::TempDir;

// A tree from relative path -> content ("->target" a symbolic link, "/" at
// the end a directory).
void fill(const TempDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [path, content] : files) {
    const auto slash = path.rfind('/');
    // The result is ignored because the directory may exist already. Only the last parent is made:
    // "d1/a" makes d1, but for "a/b/c" the call for a/b fails unless a is there.
    if (slash != std::string::npos) ::mkdir(dir.file(path.substr(0, slash)).c_str(), 0755);
    // For a name ending in a slash, the part before it is the whole directory name, so the mkdir
    // above has done the work.
    if (path.ends_with('/')) continue;
    if (content.starts_with("->")) {
      // The target is stored as written and resolved from the link's own directory, so "->../d1/a"
      // at d2/l leads to d1/a. A failed assertion leaves this helper but does not stop the calling
      // test.
      ASSERT_EQ(::symlink(content.substr(2).c_str(), dir.file(path).c_str()), 0);
    } else {
      dir.write(path, content);
    }
  }
}

// lstat gives a symbolic link's own inode, not its target's; the row that expects l and f to stay
// apart depends on this. If the path is missing, a failure is recorded and 0 returned.
ino_t inode(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// Names in a directory that look like the temporary names of the link step.
std::vector<std::string> leftovers(const std::string& dir) {
  // A directory that cannot be opened gives an empty list, which lets Runs ask about d1, d2 and d3
  // even in rows that do not make them.
  std::vector<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      // The name is copied into the vector, since the next readdir may overwrite the entry.
      if (std::string(e->d_name).find(".hardlink.") != std::string::npos) found.push_back(e->d_name);
    }
    ::closedir(d);
  }
  return found;
}

// One run and the state of the tree after it. The arrow lines and the count are expected on
// standard error; standard output stays empty and the status is 0 in these rows.
struct LinkRun {
  std::string name;
  std::map<std::string, std::string> files;
  std::vector<std::string> args;
  std::string err;
  std::vector<std::vector<std::string>> linked;            // sets of paths that share an inode afterwards
  std::vector<std::pair<std::string, std::string>> apart;  // pairs left as separate files
};

const std::map<std::string, std::string> kThree = {{"d1/a", "same"}, {"d2/b", "same"}, {"d3/c", "same"}};
const std::map<std::string, std::string> kTwo = {{"d1/a", "same"}, {"d2/b", "same"}};

TEST(Hardlink, Runs) {
  // A real run over three copies expects two lines, since d2/b and d3/c share an inode once both
  // are linked to d1/a. A dry run links nothing, so the pair d3/c and d2/b is still apart and
  // gives a third line. With d1 named twice, the dry lines are for d1/a with d2/b and for d2/b
  // with the second d1/a; the two d1/a are one file and give none. Adding ".hardlink." to the
  // 250-byte name would make 260 bytes, over the usual limit of 255 for a name.
  const std::vector<LinkRun> runs = {
      {"no operands", {}, {"-v"}, "Linked 0 files\n", {}, {}},
      {"missing operand", kTwo, {"-v", "gone", "d1"}, "Linked 0 files\n", {}, {}},
      {"three copies",
       kThree,
       {"-v", "d1", "d2", "d3"},
       "d2/b => d1/a\nd3/c => d1/a\nLinked 2 files\n",
       {{"d1/a", "d2/b", "d3/c"}},
       {}},
      {"three copies quietly", kThree, {"d1", "d2", "d3"}, "", {{"d1/a", "d2/b", "d3/c"}}, {}},
      {"three copies dry",
       kThree,
       {"-n", "d1", "d2", "d3"},
       "d2/b => d1/a\nd3/c => d1/a\nd3/c => d2/b\n",
       {},
       {{"d1/a", "d2/b"}, {"d1/a", "d3/c"}}},
      {"three copies dry verbose",
       kThree,
       {"-n", "-v", "d1", "d2", "d3"},
       "d2/b => d1/a\nd3/c => d1/a\nd3/c => d2/b\nLinked 0 files\n",
       {},
       {{"d1/a", "d2/b"}}},
      {"empty files",
       {{"d1/a", ""}, {"d2/b", ""}},
       {"-v", "d1", "d2"},
       "d2/b => d1/a\nLinked 1 files\n",
       {{"d1/a", "d2/b"}},
       {}},
      {"equal size, other content",
       {{"d1/a", "abc"}, {"d2/b", "abd"}},
       {"-v", "d1", "d2"},
       "Linked 0 files\n",
       {},
       {{"d1/a", "d2/b"}}},
      {"a link inside is no candidate",
       {{"d1/a", "same"}, {"d2/l", "->../d1/a"}},
       {"-v", "d1", "d2"},
       "Linked 0 files\n",
       {},
       {}},
      {"a start given as a link",
       {{"d1/a", "same"}, {"d2/b", "same"}, {"dl", "->d2"}},
       {"-v", "d1", "dl"},
       "dl/b => d1/a\nLinked 1 files\n",
       {{"d1/a", "d2/b"}},
       {}},
      {"the same directory twice",
       kTwo,
       {"-v", "d1", "d2", "d1"},
       "d2/b => d1/a\nLinked 1 files\n",
       {{"d1/a", "d2/b"}},
       {}},
      {"the same directory twice, dry",
       kTwo,
       {"-n", "d1", "d2", "d1"},
       "d2/b => d1/a\nd1/a => d2/b\n",
       {},
       {{"d1/a", "d2/b"}}},
      {"a file as operand",
       {{"d1/a", "same"}, {"f", "same"}},
       {"-v", "d1", "f"},
       "f => d1/a\nLinked 1 files\n",
       {{"d1/a", "f"}},
       {}},
      {"a start given as a link to a file, kept: its target is linked",
       {{"f", "same"}, {"l", "->f"}, {"d2/b", "same"}},
       {"-v", "l", "d2"},
       "d2/b => l\nLinked 1 files\n",
       {{"f", "d2/b"}},
       {{"f", "l"}}},
      {"a 250-byte duplicate name",
       {{"d1/a", "same"}, {"d2/" + std::string(250, 'n'), "same"}},
       {"-v", "d1", "d2"},
       "d2/" + std::string(250, 'n') + " => d1/a\nLinked 1 files\n",
       {{"d1/a", "d2/" + std::string(250, 'n')}},
       {}},
      {"controls in found names",
       {{"d1/a", "same"}, {"d2/\x1b[1m", "same"}},
       {"-v", "d1", "d2"},
       "d2/?[1m => d1/a\nLinked 1 files\n",
       {{"d1/a", "d2/\x1b[1m"}},
       {}},
  };
  for (const LinkRun& r : runs) {
    SCOPED_TRACE(r.name);
    // A run changes the links in its tree, so each row starts from a new directory.
    TempDir dir;
    fill(dir, r.files);
    RunOptions o;
    // Running inside the tree keeps the operands and the expected messages relative, without the
    // changing name of the temporary directory.
    o.cwd = dir.path();
    o.args = r.args;
    fenko::testing::expect_result(fenko::testing::run("qzhardlink", o), "", r.err, 0);
    for (const auto& set : r.linked) {
      // Each path is compared with the first of its set, so one shared inode is enough to prove
      // the whole set linked.
      for (const auto& path : set) EXPECT_EQ(inode(dir.file(path)), inode(dir.file(set[0]))) << path;
    }
    for (const auto& [a, b] : r.apart) EXPECT_NE(inode(dir.file(a)), inode(dir.file(b))) << a << " " << b;
    // The empty name stands for the top directory, where the operand f and the links lie.
    for (const char* sub : {"", "d1", "d2", "d3"}) EXPECT_TRUE(leftovers(dir.file(sub)).empty()) << sub;
  }
}

TEST(Hardlink, DifferentOwnerOrModeLeftAlone) {
  // Giving a file to another user needs root.
  skip_unless_root();
  // Each round changes one thing, first the owner and group, then the permission bits. The
  // contents stay equal, so the difference made here is what keeps the files apart.
  for (const bool by_owner : {true, false}) {
    TempDir dir;
    fill(dir, kTwo);
    if (by_owner) {
      ASSERT_EQ(::chown(dir.file("d2/b").c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(dir.file("d2/b").c_str(), 0600), 0);
    }
    RunOptions o;
    o.cwd = dir.path();
    o.args = {"-v", "d1", "d2"};
    fenko::testing::expect_result(fenko::testing::run("qzhardlink", o), "", "Linked 0 files\n", 0);
    EXPECT_NE(inode(dir.file("d1/a")), inode(dir.file("d2/b")));
  }
}

TEST(Hardlink, DirectoryWithoutWritePermission) {
  skip_unless_root();
  TempDir dir;  // root's, mode 0755: the dropped user cannot make names in it
  fill(dir, kTwo);
  // Both files get the same owner, so they still count as duplicates; with different owners they
  // would be left alone before the link step that has to fail here.
  for (const char* f : {"d1/a", "d2/b"}) ASSERT_EQ(::chown(dir.file(f).c_str(), 65534, 65534), 0);
  RunOptions o;
  o.cwd = dir.path();
  o.args = {"-v", "d1", "d2"};
  o.drop_privileges = true;
  // The arrow line comes before the attempt, so it appears even though the link fails. The failure
  // adds its message, leaves the count at 0 and does not change the status.
  fenko::testing::expect_result(fenko::testing::run("qzhardlink", o), "",
                                "d2/b => d1/a\nhardlink: Permission denied (os error 13)\nLinked 0 files\n",
                                0);
  EXPECT_NE(inode(dir.file("d1/a")), inode(dir.file("d2/b")));
}

// Four runs at once over one tree of duplicates: each may find a pair that
// another has linked meanwhile; every file keeps its content and no temporary
// name is left.
TEST(Hardlink, ConcurrentRunsLeaveContentsAndNoTemporaryNames) {
  TempDir dir;
  std::map<std::string, std::string> files;
  // This makes 48 files with three contents, as f % 3 is 0, 1 or 2: f0, f3, f6 and f9 of all four
  // directories are 16 copies of "content 0".
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 12; ++f)
      files["t/d" + std::to_string(d) + "/f" + std::to_string(f)] = "content " + std::to_string(f % 3) + "\n";
  }
  // The names are two directories deep, as in t/d0/f0, while fill() makes only the last parent.
  fenko::testing::write_tree(dir.path(), files);
  RunOptions o;
  o.cwd = dir.path();
  // Without "-v" the output does not depend on which run made which link, so all four can expect
  // empty output.
  o.args = {"t"};
  std::vector<std::unique_ptr<fenko::testing::Started>> runs;
  // All four are started before the first wait; waiting inside this loop would run them one after
  // another and leave nothing to collide.
  for (int i = 0; i < 4; ++i) {
    runs.push_back(std::make_unique<fenko::testing::Started>(fenko::testing::bin_path("qzhardlink"), o));
  }
  for (auto& r : runs) fenko::testing::expect_result(r->wait(), "", "", 0);
  // Contents are compared but not inodes, because how the runs share out the links is not fixed.
  for (const auto& [path, content] : files)
    EXPECT_EQ(fenko::testing::read_bytes(dir.file(path)), content) << path;
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(leftovers(dir.file("t/d" + std::to_string(d))).empty()) << d;
}

TEST(Hardlink, HelpAndUsage) {
  fenko::testing::expect_help("qzhardlink",
                              "Link multiple copies of a file\n\n"
                              "Usage: qzhardlink [OPTIONS] [DIRECTORIES]...\n\n"
                              "Arguments:\n"
                              "  [DIRECTORIES]...  Directories to process\n\n"
                              "Options:\n"
                              "  -n, --dry-run  Dry run\n"
                              "  -v, --verbose  Verbose\n"
                              "  -h, --help     Print help\n");
  // A byte that is not UTF-8 is expected to be refused like an unknown option, not taken as a
  // directory name.
  fenko::testing::expect_usage_errors("qzhardlink", {{"-x"}, {"--quiet"}, {"\xff"}});
}

}  // namespace
