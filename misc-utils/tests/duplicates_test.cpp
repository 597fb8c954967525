// The duplicate linker's walk, comparison and replace step on temporary
// files, and the whole run with names swapped at fixed points.
#include "misc-utils/duplicates.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::TempDir;

// Reads the name itself without following a last symbolic link, so the inode and link-count checks
// see the link and not its target. A failure is recorded and a zeroed stat returned, because
// EXPECT lets the test go on.
struct stat lstat_of(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Hands ownership of the descriptor to the caller. A failed open is recorded and gives an empty
// UniqueFd, so the calling test continues with no file behind it.
fenko::UniqueFd open_read(const std::string& path) {
  auto fd = fenko::open_file(path, O_RDONLY);
  EXPECT_TRUE(fd.has_value()) << path;
  return fd ? std::move(*fd) : fenko::UniqueFd();
}

// The files of the trees given, as the program collects them, in one list.
std::vector<fenko::misc_utils::FoundFile> found_in(const std::vector<std::string>& starts) {
  std::vector<fenko::misc_utils::FoundFile> files;
  // The loop keeps the returned groups alive and they are not const, so the files can be moved
  // out. Tests that index files[0] and files[1] use files of equal size, which fall into one
  // group.
  for (auto& [size, group] : fenko::misc_utils::collect_files(starts)) {
    for (auto& f : group) files.push_back(std::move(f));
  }
  return files;
}

// Names below `root` that look like the temporary names of the replace step.
std::vector<std::string> temporaries(const std::string& root) {
  std::vector<std::string> found;
  // By default the iterator does not descend through links to directories, so names behind such a
  // link are not searched.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().filename().string().find(".hardlink.") != std::string::npos) found.push_back(e.path());
  }
  return found;
}

TEST(Duplicates, SameContent) {
  TempDir dir;
  // 64 KiB of equal bytes. The rows built on it put the first difference at offset 65536, just
  // past the block, so a comparison that ends after one 64 KiB piece would call them equal.
  const std::string block(64 * 1024, 'x');
  struct Row {
    std::string a, b;
    bool same;
  };
  // "abc" against "abcd" and block against block + "b" are the cases where one file is a prefix of
  // the other: all shared bytes match and only the end of one file tells them apart.
  const std::vector<Row> rows = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {block, block, true},
      {block + "a", block + "a", true},
      {block + "a", block + "b", false},
      {block, block + "b", false},
  };
  for (const Row& row : rows) {
    // The temporary UniqueFd objects live until the end of this full expression, so both
    // descriptors stay open for the whole comparison.
    const auto same = fenko::misc_utils::same_content(open_read(dir.write("a", row.a)).get(),
                                                      open_read(dir.write("b", row.b)).get());
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, row.same) << row.a.size() << " " << row.b.size();
  }
  // A descriptor that cannot be read is the error.
  const auto unreadable = fenko::misc_utils::same_content(open_read(dir.file("a")).get(), -1);
  ASSERT_FALSE(unreadable.has_value());
  // Descriptor -1 can never be open, so reading it fails with EBADF, and the errno value has to
  // arrive unchanged in the error's code.
  EXPECT_EQ(unreadable.error().code, EBADF);
}

// Two identical 1 GiB files (sparse) compare as equal in a child whose address
// space is limited to 256 MiB: the comparison never holds a file whole.
TEST(Duplicates, LargeFilesInBoundedMemory) {
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  TempDir dir;
  // Sparse files take up almost no disk space, yet they read as 1073741824 zero bytes each, so the
  // comparison has to go through the full length of both.
  fenko::testing::make_sparse(dir.file("a"), 1ULL << 30);
  fenko::testing::make_sparse(dir.file("b"), 1ULL << 30);
  const fenko::UniqueFd a = open_read(dir.file("a"));
  const fenko::UniqueFd b = open_read(dir.file("b"));
  // The limit is set in a child because it would otherwise stay on the test process and starve the
  // tests that follow. The child inherits the two descriptors opened above.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limit are both 268435456 bytes, a quarter of one file. Reading or mapping a
    // whole file into memory would exceed it and fail.
    const rlimit limit{256ULL << 20, 256ULL << 20};
    // The child leaves through _exit so that it runs neither the exit handlers nor the rest of the
    // test program. Code 3 means the limit could not be set, 1 an error or a wrong answer, 0
    // success.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    const auto same = fenko::misc_utils::same_content(a.get(), b.get());
    ::_exit(same.has_value() && *same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal, for example by an abort after a failed allocation, has no exit
  // status, so this is checked before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Duplicates, ReplaceLinks) {
  TempDir dir;
  fenko::testing::write_tree(dir.path(), {{"d/kept", "same"}, {"d/dup", "same"}});
  // The inode checks below compare both names with each other, so they hold whichever of the two
  // files the walk lists first.
  const auto files = found_in({dir.file("d")});
  ASSERT_EQ(files.size(), 2u);
  const auto pair = fenko::misc_utils::identical_pair(files[0], files[1]);
  ASSERT_TRUE(pair.has_value());
  // The result has two layers: an error if a step failed, otherwise a flag that says whether a
  // link was put in place. That is why has_value and the flag are tested apart.
  const auto linked = fenko::misc_utils::replace_with_link(*pair, files[1]);
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(*linked);
  EXPECT_EQ(lstat_of(dir.file("d/kept")).st_ino, lstat_of(dir.file("d/dup")).st_ino);
  // The two links are the names kept and dup. A third would mean that a temporary name was left
  // behind.
  EXPECT_EQ(lstat_of(dir.file("d/kept")).st_nlink, 2u);
  EXPECT_TRUE(temporaries(dir.path()).empty());
  // Now one file: no longer a pair.
  EXPECT_FALSE(fenko::misc_utils::identical_pair(files[0], files[1]).has_value());
}

TEST(Duplicates, TemporaryNameTakenMovesOn) {
  TempDir dir;
  fenko::testing::write_tree(dir.path(), {{"d/kept", "same"}, {"d/dup", "same"}});
  // The temporary name the replace step tries first for "dup": a dot, the name, ".hardlink.", the
  // process id and the counter 0. The step runs in this process, so getpid gives the same id.
  const std::string busy = ".dup.hardlink." + std::to_string(::getpid()) + ".0";
  const auto files = found_in({dir.file("d")});
  // Written after the files were collected. "busy" has four bytes like "same", so an earlier write
  // would put it among the files of that size and change what files[0] and files[1] are.
  dir.write("d/" + busy, "busy");
  const auto pair = fenko::misc_utils::identical_pair(files[0], files[1]);
  ASSERT_TRUE(pair.has_value());
  const auto linked = fenko::misc_utils::replace_with_link(*pair, files[1]);
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(*linked);
  EXPECT_EQ(lstat_of(dir.file("d/kept")).st_ino, lstat_of(dir.file("d/dup")).st_ino);
  // Three entries are kept, dup and the busy name, so the temporary name used instead is gone
  // again. The temporaries helper cannot tell this here, since the busy name matches its pattern
  // too.
  EXPECT_EQ(fenko::list_directory(dir.file("d"))->size(), 3u);
  // The file that held the name must survive; a step that removed or overwrote it to get the name
  // would fail here.
  EXPECT_EQ(fenko::testing::read_bytes(dir.file("d/" + busy)), "busy");
}

TEST(Duplicates, WalkOrder) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("d/e").c_str(), 0755), 0);
  dir.write("d/e/f", "");
  ASSERT_EQ(::symlink("e", dir.file("d/l").c_str()), 0);
  ASSERT_EQ(::symlink("d", dir.file("start").c_str()), 0);
  std::vector<std::string> seen;
  fenko::misc_utils::walk(dir.file("start"), [&](const fenko::misc_utils::WalkEntry& e) {
    // Shifting by 12 leaves the file type bits of a mode: 4 for a directory (octal 040000), 8 for
    // a regular file (0100000) and 10 for a symbolic link (0120000). The temporary directory's
    // path is cut off, so the texts begin with a slash.
    seen.push_back(e.path.substr(dir.path().size()) + " " + std::to_string(e.type >> 12));
    // Each entry carries the length of the starting point as it was given, which divides its path
    // into the start and the part found below it.
    EXPECT_EQ(e.start_length, dir.file("start").size());
  });
  // The start (a link) followed; "e" before its contents; "l" as a link.
  const auto at = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
  // The four are the start, e, e/f and l. Were the link l followed as well, e/f would appear a
  // second time below it.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "/start 4");
  EXPECT_LT(at("/start/e 4"), at("/start/e/f 8"));
  // A text that was not seen gives the index 4, the size of the list, so being below 4 proves that
  // l was visited as a link.
  EXPECT_LT(at("/start/l 10"), 4);
  seen.clear();
  // A starting point that does not exist ends the walk without a visit, and the callback must not
  // run for it.
  fenko::misc_utils::walk(dir.file("missing"),
                          [&](const fenko::misc_utils::WalkEntry& e) { seen.push_back(e.path); });
  EXPECT_TRUE(seen.empty());
}

// The identities the walk records: the file's by its name in its directory;
// for a starting point given as a link, the target's and the link's own.
TEST(Duplicates, WalkRecordsIdentities) {
  TempDir dir;
  // A value that begins with "->" makes a symbolic link, here l pointing to d/f.
  fenko::testing::write_tree(dir.path(), {{"d/f", "abc"}, {"l", "->d/f"}});
  const auto files = found_in({dir.file("d"), dir.file("l")});
  ASSERT_EQ(files.size(), 2u);
  const fenko::misc_utils::FileId f = fenko::misc_utils::file_id(lstat_of(dir.file("d/f")));
  const fenko::misc_utils::FileId l = fenko::misc_utils::file_id(lstat_of(dir.file("l")));
  EXPECT_EQ(files[0].path, dir.file("d/f"));
  EXPECT_EQ(files[0].id, f);
  EXPECT_EQ(files[0].name_id, f);
  EXPECT_EQ(files[1].path, dir.file("l"));
  // The start length equals the path length when the file is itself a starting point, as l is;
  // nothing was found below it.
  EXPECT_EQ(files[1].start_length, files[1].path.size());
  EXPECT_EQ(files[1].id, f);
  EXPECT_EQ(files[1].name_id, l);
}

// The program's steps over the trees below a temporary directory, with one
// swap made at a fixed point: at the walk's visit of the entry `at` (before a
// directory is opened), after the walk, after a pair was found identical, or
// inside the replace step.
enum class Point { walk, walked, compared, opened, linked, checked };

// What a run reports: the number of links put in place, and the text of each error in the order in
// which it occurred. A pair skipped without error appears in neither.
struct Outcome {
  std::uint64_t count = 0;
  std::vector<std::string> errors;
};

// Follows the program's order: collect, compare each pair in a group, then replace. The swap runs
// at the chosen point, and the later steps have to notice it from the identities recorded by the
// walk, since groups is not refreshed.
Outcome link_all(const std::vector<std::string>& starts, Point point, const std::string& at,
                 const std::function<void()>& swap) {
  bool done = false;
  const auto once = [&](Point here) {
    // A point can be reached many times, for example once for each identical pair. The flag keeps
    // the swap to its first arrival, as a second rename of the same name would fail or undo the
    // set-up.
    if (here == point && !done) {
      done = true;
      swap();
    }
  };
  const auto groups = fenko::misc_utils::collect_files(starts, [&](const fenko::misc_utils::WalkEntry& e) {
    // The path matters for Point::walk alone. For any other point the call does nothing, because
    // once compares the points first.
    if (e.path == at) once(Point::walk);
  });
  once(Point::walked);
  const fenko::misc_utils::ReplaceHooks hooks{.opened = [&] { once(Point::opened); },
                                              .linked = [&] { once(Point::linked); },
                                              .checked = [&] { once(Point::checked); }};
  Outcome outcome;
  for (const auto& [size, files] : groups) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Starting at i + 1 takes each two files once and never a file with itself. The earlier file
      // is the one kept, files[j] the one replaced.
      for (std::size_t j = i + 1; j < files.size(); ++j) {
        const auto pair = fenko::misc_utils::identical_pair(files[i], files[j]);
        // No pair is also the answer for two names that already share an inode, so names linked in
        // an earlier round are not linked again.
        if (!pair) continue;
        once(Point::compared);
        const auto linked = fenko::misc_utils::replace_with_link(*pair, files[j], hooks);
        if (!linked) {
          outcome.errors.push_back(linked.error().text());
        } else if (*linked) {
          // A false flag without an error means that the step gave up because the names had
          // changed meanwhile; it counts as neither a link nor an error.
          ++outcome.count;
        }
      }
    }
  }
  return outcome;
}

// One row of the swap table. In tree, a value beginning with "->" makes a symbolic link and a key
// ending in a slash an empty directory. Every name is relative to the temporary directory.
struct Swapped {
  std::string name;
  std::map<std::string, std::string> tree;  // below the temporary directory; "o/..." lies outside the walk
  std::vector<std::string> starts;
  Point point;
  std::string at;  // the walk's entry, for Point::walk
  std::function<void(const TempDir&)> swap;
  std::uint64_t count;
  std::vector<std::string> errors;
  std::vector<std::vector<std::string>> linked;  // sets of names that share an inode afterwards
  std::map<std::string, std::string> after;      // contents afterwards (regular files)
};

// The name moved aside and replaced by a symbolic link to `target`.
void to_link(const TempDir& dir, const std::string& name, const std::string& target) {
  // The rename keeps the old file alive under ".was", so its inode number cannot be given to
  // something new and pass for the recorded identity. ASSERT leaves just this helper, not the test
  // that called it.
  ASSERT_EQ(::rename(dir.file(name).c_str(), dir.file(name + ".was").c_str()), 0) << name;
  ASSERT_EQ(::symlink(target.c_str(), dir.file(name).c_str()), 0) << name;
}

void to_fifo(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(::rename(dir.file(name).c_str(), dir.file(name + ".was").c_str()), 0) << name;
  // mkfifo fails if the name exists, so the rename has to come first.
  ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0644), 0) << name;
}

// Another run's work: the name made a link to the file `to`.
void link_over(const TempDir& dir, const std::string& name, const std::string& to) {
  // link cannot replace an existing name, so the link is made beside it and renamed over it. The
  // rename is atomic: the name exists at every moment.
  ASSERT_EQ(::link(dir.file(to).c_str(), dir.file(name + ".other").c_str()), 0);
  ASSERT_EQ(::rename(dir.file(name + ".other").c_str(), dir.file(name).c_str()), 0);
}

// All three files have the same content, so following a swapped link to o/v would find a perfect
// match. Identity has to reject it; comparing bytes cannot.
const std::map<std::string, std::string> kPair = {{"t1/a", "same"}, {"t2/b", "same"}, {"o/v", "same"}};

TEST(Duplicates, SwappedNamesNeverSteerTheRun) {
  // The system's text for ENOTDIR, which is 20 on Linux.
  const std::string kNotADirectory = "Not a directory (os error 20)";
  // In the last row, a dot, 250 bytes and ".hardlink." already make 261 bytes, over the usual
  // limit of 255 for a name, so the temporary name cannot simply be built around the full
  // duplicate name.
  const std::vector<Swapped> cases = {
      {"nothing swapped",
       kPair,
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir&) {},
       1,
       {},
       {{"t1/a", "t2/b"}},
       {}},
      {"the duplicate swapped for a link to a file outside",
       kPair,
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) { to_link(d, "t2/b", d.file("o/v")); },
       0,
       {},
       {},
       {}},
      {"the kept file swapped for a link to a file outside",
       kPair,
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) { to_link(d, "t1/a", d.file("o/v")); },
       0,
       {},
       {},
       {}},
      {"the kept file swapped for a link to a directory outside",
       {{"t1/a", "same"}, {"t2/b", "same"}, {"o/", ""}},
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) { to_link(d, "t1/a", d.file("o")); },
       0,
       {},
       {},
       {}},
      {"directories swapped for links after the walk",
       {{"t1/s/a", "same"}, {"t2/s/b", "same"}, {"o/1/a", "same"}, {"o/2/b", "same"}},
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) {
         // The directories behind the links hold files with the same names and content, so opening
         // t1/s/a and t2/s/b again by path would reach o/1/a and o/2/b and link those.
         to_link(d, "t1/s", d.file("o/1"));
         to_link(d, "t2/s", d.file("o/2"));
       },
       0,
       {},
       {},
       {}},
      {"a directory swapped for a link between its listing and its opening",
       {{"t1/s/", ""}, {"o/a", "same"}, {"o/b", "same"}},
       {"t1"},
       Point::walk,
       "t1/s",
       [](const TempDir& d) { to_link(d, "t1/s", d.file("o")); },
       0,
       {},
       {},
       {}},
      {"files swapped for FIFOs",
       kPair,
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) {
         // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a
         // plain open would hang the test.
         to_fifo(d, "t1/a");
         to_fifo(d, "t2/b");
       },
       0,
       {},
       {},
       {}},
      {"files swapped for links to /dev/zero and /dev/full",
       kPair,
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir& d) {
         // Both devices yield zero bytes without end when read, so a comparison that got hold of
         // them would never finish.
         to_link(d, "t1/a", "/dev/zero");
         to_link(d, "t2/b", "/dev/full");
       },
       0,
       {},
       {},
       {}},
      {"starting points given as links swapped to /dev/zero and /dev/full",
       {{"f1", "same"}, {"f2", "same"}, {"l1", "->f1"}, {"l2", "->f2"}},
       {"l1", "l2"},
       Point::walked,
       "",
       [](const TempDir& d) {
         // Links given as starting points are followed, so refusing symbolic links is no help
         // here. The target's recorded identity has to show that l1 no longer leads to f1.
         ASSERT_EQ(::unlink(d.file("l1").c_str()), 0);
         ASSERT_EQ(::unlink(d.file("l2").c_str()), 0);
         ASSERT_EQ(::symlink("/dev/zero", d.file("l1").c_str()), 0);
         ASSERT_EQ(::symlink("/dev/full", d.file("l2").c_str()), 0);
       },
       0,
       {},
       {},
       {}},
      {"the kept file's name swapped before the link: the file compared is linked",
       kPair,
       {"t1", "t2"},
       Point::opened,
       "",
       [](const TempDir& d) {
         // The inode compared lives on as t1/moved while a new file of the same size takes its
         // name. Linking by name would give t2/b the content "evil"; the link has to come from the
         // file already open.
         ASSERT_EQ(::rename(d.file("t1/a").c_str(), d.file("t1/moved").c_str()), 0);
         d.write("t1/a", "evil");
       },
       1,
       {},
       {{"t1/moved", "t2/b"}},
       {{"t1/a", "evil"}, {"t2/b", "same"}}},
      {"the duplicate's name swapped after the link",
       kPair,
       {"t1", "t2"},
       Point::linked,
       "",
       [](const TempDir& d) {
         // The new link exists under its temporary name, but the duplicate's name now holds
         // another file. That file must not be renamed over, and the temporary name has to be
         // removed again.
         ASSERT_EQ(::rename(d.file("t2/b").c_str(), d.file("t2/b.was").c_str()), 0);
         d.write("t2/b", "other");
       },
       0,
       {},
       {},
       {{"t2/b", "other"}}},
      {"the duplicate's directory swapped for a link before the replace step",
       {{"t1/a", "same"}, {"t2/s/b", "same"}, {"o/b", "same"}},
       {"t1", "t2"},
       Point::compared,
       "",
       [](const TempDir& d) { to_link(d, "t2/s", d.file("o")); },
       0,
       {kNotADirectory},
       {},
       {}},
      {"the duplicate linked to the kept file by another run before the rename",
       kPair,
       {"t1", "t2"},
       Point::checked,
       "",
       [](const TempDir& d) { link_over(d, "t2/b", "t1/a"); },
       0,
       {},
       {{"t1/a", "t2/b"}},
       {}},
      {"a starting point given as a link to a file is kept: its target is linked",
       {{"f", "same"}, {"l", "->f"}, {"t/b", "same"}},
       {"l", "t"},
       Point::walked,
       "",
       [](const TempDir&) {},
       1,
       {},
       {{"f", "t/b"}},
       {}},
      {"a starting point given as a link to a file is the duplicate: the link is replaced",
       {{"t/a", "same"}, {"f", "same"}, {"l", "->f"}},
       {"t", "l"},
       Point::walked,
       "",
       [](const TempDir&) {},
       1,
       {},
       {{"t/a", "l"}},
       {{"f", "same"}}},
      {"a starting point given as a link swapped after the link",
       {{"t/a", "same"}, {"f", "same"}, {"l", "->f"}},
       {"t", "l"},
       Point::linked,
       "",
       [](const TempDir& d) {
         // Another link to the same file; made first, so it is another inode.
         ASSERT_EQ(::symlink("f", d.file("l.new").c_str()), 0);
         // The new link leads to the same file f, so the target's identity still matches. The
         // change shows in the link's own identity, name_id.
         ASSERT_EQ(::rename(d.file("l.new").c_str(), d.file("l").c_str()), 0);
       },
       0,
       {},
       {},
       {{"f", "same"}}},
      {"a 250-byte duplicate name",
       {{"t1/a", "same"}, {"t2/" + std::string(250, 'n'), "same"}},
       {"t1", "t2"},
       Point::walked,
       "",
       [](const TempDir&) {},
       1,
       {},
       {{"t1/a", "t2/" + std::string(250, 'n')}},
       {}},
  };
  for (const Swapped& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fenko::testing::write_tree(dir.path(), c.tree);
    std::vector<std::string> starts;
    for (const auto& s : c.starts) starts.push_back(dir.file(s));
    // For rows with an empty `at` the path passed here is not used, since their point is never
    // Point::walk.
    const Outcome outcome = link_all(starts, c.point, dir.file(c.at), [&] { c.swap(dir); });
    EXPECT_EQ(outcome.count, c.count);
    EXPECT_EQ(outcome.errors, c.errors);
    for (const auto& set : c.linked) {
      for (const auto& name : set) {
        EXPECT_EQ(lstat_of(dir.file(name)).st_ino, lstat_of(dir.file(set[0])).st_ino) << name;
        // The regular-file check rules out a shared inode that belongs to a symbolic link given a
        // second name.
        EXPECT_TRUE(S_ISREG(lstat_of(dir.file(name)).st_mode)) << name;
      }
    }
    for (const auto& [name, content] : c.after)
      EXPECT_EQ(fenko::testing::read_bytes(dir.file(name)), content) << name;
    EXPECT_TRUE(temporaries(dir.path()).empty());
    // Nothing outside the walked trees was linked or changed, and no
    // symbolic link was given a second name.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string rel = e.path().string().substr(dir.path().size() + 1);
      const struct stat st = lstat_of(e.path());
      if (S_ISLNK(st.st_mode)) {
        // On Linux, link makes a second name for a symbolic link itself unless told to follow it;
        // such a mistake would show here as a count of 2.
        EXPECT_EQ(st.st_nlink, 1u) << rel;
      }
      if (rel.starts_with("o/") && S_ISREG(st.st_mode)) {
        EXPECT_EQ(st.st_nlink, 1u) << rel;
        // The expected content is looked up by name, and `at` throws for a name the tree does not
        // hold, so a new regular file in o/ fails the test as well.
        EXPECT_EQ(fenko::testing::read_bytes(e.path()), c.tree.at(rel)) << rel;
      }
    }
  }
}

// A pair of FIFOs or of device links, recorded with their own identities,
// ends at once: nothing is opened for reading, no device reached.
TEST(Duplicates, SpecialFilesAreNeverPairs) {
  TempDir dir;
  fenko::testing::write_tree(dir.path(), {{"d/z", "->/dev/zero"}, {"d/f", "->/dev/full"}});
  ASSERT_EQ(::mkfifo(dir.file("d/p1").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(dir.file("d/p2").c_str(), 0644), 0);
  // Builds the record by hand with both identities from lstat, as for an entry found below the
  // start d. They match what is on disk, so the file type has to be the reason for refusing the
  // pair.
  const auto below = [&](const std::string& name) {
    const struct stat st = lstat_of(dir.file("d/" + name));
    return fenko::misc_utils::FoundFile{dir.file("d/" + name), dir.file("d").size(),
                                        fenko::misc_utils::file_id(st), fenko::misc_utils::file_id(st)};
  };
  // Given as starting points, links are followed.
  const auto start = [&](const std::string& name) {
    const std::string path = dir.file("d/" + name);
    struct stat st{};
    // stat follows the link, so for z and f the first identity is the device's, while the second
    // remains the link's. For a FIFO the two are equal.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return fenko::misc_utils::FoundFile{path, path.size(), fenko::misc_utils::file_id(st),
                                        fenko::misc_utils::file_id(lstat_of(path))};
  };
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"p1", "p2"}, {"z", "f"}}) {
    EXPECT_FALSE(fenko::misc_utils::identical_pair(below(a), below(b)).has_value()) << a;
    EXPECT_FALSE(fenko::misc_utils::identical_pair(start(a), start(b)).has_value()) << a;
  }
}

}  // namespace
