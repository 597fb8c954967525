/*
 * Runs the file helpers against real files, links and pipes in temporary directories and compares
 * the values, errno codes and error texts they return. Several tests put one table of cases
 * through more than one function, so that the differences between related readers show side by
 * side. The sysfs lookups take the root of the tree as an argument, which lets a made-up tree
 * stand in for /sys. Where the order of reading matters, non-blocking pipes replace files, because
 * the test then decides when data is there and when a read fails.
 */
#include "fenko/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using namespace std::string_literals;

// Fills `root` from relative paths: content, or a directory for a path ending in "/".
void fill(const std::string& root, const std::map<std::string, std::string>& entries) {
  for (const auto& [rel, content] : entries) {
    std::filesystem::path path = root + "/" + rel;
    if (rel.ends_with("/")) {
      std::filesystem::create_directories(path);
      continue;
    }
    // Parents are made on demand, so an entry like block/sda/size needs no entry of its own for
    // block/sda/.
    std::filesystem::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed assertion leaves only fill, not the test that called it; the test then goes on with
    // a partly filled tree.
    ASSERT_GE(fd, 0) << path;
    ASSERT_TRUE(fenko::write_all(fd, content));
    ::close(fd);
  }
}

TEST(Files, OpenIsCloseOnExecAndReportsOsErrors) {
  fenko::testing::TempDir dir;
  std::string path = dir.write("f", "x");
  auto fd = fenko::open_file(path, O_RDONLY);
  ASSERT_TRUE(fd);
  // The flags passed in hold no O_CLOEXEC, so the flag seen here was added by open_file itself.
  EXPECT_TRUE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC);

  auto created = fenko::open_file(dir.file("new"), O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_TRUE(created);
  EXPECT_TRUE(::fcntl(created->get(), F_GETFD) & FD_CLOEXEC);

  auto missing = fenko::open_file(dir.file("missing"), O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

// Beneath a directory without symbolic links: a plain path opens, a link in
// any component or a ".." above the start is refused.
TEST(Files, OpenAtBeneathADirectory) {
  fenko::testing::TempDir dir;
  fenko::testing::write_tree(dir.path(),
                             {{"top/d/f", "x"}, {"top/l", "->d"}, {"top/fl", "->d/f"}, {"out", "y"}});
  // O_PATH gives a descriptor that only marks a place in the tree. That is enough as the starting
  // point for open_at, and the directory need not be opened for reading.
  auto top = fenko::open_file(dir.file("top"), O_PATH | O_DIRECTORY);
  ASSERT_TRUE(top);
  // With RESOLVE_BENEATH the kernel answers EXDEV when a path would leave the starting directory;
  // with RESOLVE_NO_SYMLINKS it answers ELOOP for a link in any component.
  constexpr std::uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  auto f = fenko::open_at(top->get(), "d/f", O_RDONLY, kBeneath);
  ASSERT_TRUE(f);
  EXPECT_TRUE(::fcntl(f->get(), F_GETFD) & FD_CLOEXEC);
  char byte = 0;
  EXPECT_EQ(::read(f->get(), &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  struct Refused {
    std::string name;
    int error;
  };
  // "l/f" meets its link in the middle and "fl" at the end, and both give ELOOP. The last case is
  // an absolute path to a file that exists: it is refused with EXDEV because it does not start
  // from top. "d/missing" shows that an ordinary error still comes through as it is.
  for (const Refused& r : std::vector<Refused>{{"l/f", ELOOP},
                                               {"fl", ELOOP},
                                               {"../out", EXDEV},
                                               {"d/missing", ENOENT},
                                               {dir.file("out"), EXDEV}}) {
    auto refused = fenko::open_at(top->get(), r.name, O_RDONLY, kBeneath);
    ASSERT_FALSE(refused) << r.name;
    EXPECT_EQ(refused.error().code, r.error) << r.name;
  }
  // Without restrictions it is openat(2).
  EXPECT_TRUE(fenko::open_at(top->get(), "l/f", O_RDONLY, 0));
  // The part before the zero byte, "d/f", does exist, so a path cut there would open and give no
  // error. The s suffix keeps the zero byte inside the string.
  EXPECT_EQ(fenko::open_at(top->get(), "d/f\0x"s, O_RDONLY, 0).error().text(), "path contains a zero byte");
}

TEST(Files, UniqueFdClosesWhenItGoes) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    fenko::UniqueFd a(raw);
    // b is destroyed first and closes the descriptor. If a still held the number, its destructor
    // would close it a second time, by which time the number could belong to another file.
    fenko::UniqueFd b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
  }
  // Nothing is opened between the end of the block and this call, so the number cannot have been
  // reused and fcntl fails on it.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}

TEST(Files, TransfersLargerThanAPipeResumeAfterShortReadsAndWrites) {
  // A Linux pipe holds 65536 bytes by default, so 300000 bytes cannot pass in one go: the writer
  // has to wait for the reader several times.
  const std::string data = fenko::testing::pattern_bytes(0, 300000);
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(p[0]);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent, so nothing of the test runner happens twice.
    _exit(fenko::write_all(p[1], data) ? 0 : 1);
  }
  ::close(p[1]);
  // Ten bytes more than the data, so read_full has to meet the end of input and not just a full
  // buffer. That end comes only because the parent closed its own copy of the write end above;
  // otherwise the read would wait forever.
  std::string got(data.size() + 10, '\0');
  auto n = fenko::read_full(p[0], got.data(), got.size());
  ::close(p[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, data.size());  // stops early only at the end of input
  got.resize(*n);
  // Comparing inside EXPECT_TRUE keeps 300000 bytes out of the message when the test fails.
  EXPECT_TRUE(got == data);
  EXPECT_EQ(status, 0);
}

TEST(Files, PositionedTransfers) {
  fenko::testing::TempDir dir;
  std::string path = dir.write("img", "0123456789");
  auto fd = fenko::open_file(path, O_RDWR);
  ASSERT_TRUE(fd);
  ASSERT_TRUE(fenko::pwrite_all(fd->get(), "abc", 3, 4));
  ASSERT_TRUE(fenko::pwrite_all(fd->get(), "XY", 2, 12));  // past the end: a hole before it
  char buf[16] = {};
  auto n = fenko::pread_full(fd->get(), buf, sizeof buf, 2);
  ASSERT_TRUE(n);
  // The file is now "0123abc789", two zero bytes at offsets 10 and 11, and "XY", 14 bytes in all.
  // Reading from offset 2 gives 12 bytes, less than the 16 asked for, and the short count is a
  // success.
  EXPECT_EQ(std::string(buf, *n), "23abc789\0\0XY"s);
  auto bad = fenko::pread_full(-1, buf, 1, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, EBADF);
}

TEST(Files, WholeFileReads) {
  fenko::testing::TempDir dir;
  const std::string big = std::string(20000, 'z') + "\n";
  struct Case {
    std::string name;
    std::map<std::string, std::string> entries;
    std::string path;
    std::string bytes;  // read_file, or "<error: ...>"
    std::string text;   // read_text_file
    // Empty optional when the file cannot be read as text; an empty file still gives an empty
    // string.
    std::optional<std::string> attribute;
  };
  // The attribute is the text with white space cut from both ends, Unicode blanks included, while
  // the blank inside "x y" stays. Bytes that are not UTF-8 come back unchanged from read_file but
  // are an error for read_text_file.
  const std::vector<Case> cases = {
      {"empty file", {{"empty", ""}}, "empty", "", "", ""},
      {"attribute trimmed", {{"size", " 2048\n"}}, "size", " 2048\n", " 2048\n", "2048"},
      {"unicode blanks trimmed",
       {{"u", "\u3000x y\u2028\n"}},
       "u",
       "\u3000x y\u2028\n",
       "\u3000x y\u2028\n",
       "x y"},
      {"larger than one read", {{"big", big}}, "big", big, big, std::string(20000, 'z')},
      {"not UTF-8",
       {{"bin", "\xFF\x00\x01"s}},
       "bin",
       "\xFF\x00\x01"s,
       "<error: stream did not contain valid UTF-8>",
       std::nullopt},
      {"missing",
       {},
       "missing",
       "<error: No such file or directory (os error 2)>",
       "<error: No such file or directory (os error 2)>",
       std::nullopt},
      {"directory",
       {{"dir/", ""}},
       "dir",
       "<error: Is a directory (os error 21)>",
       "<error: Is a directory (os error 21)>",
       std::nullopt},
  };
  // Folds value and error into one string, so a case can state either outcome in the same field.
  auto shown = [](const fenko::Result<std::string>& r) {
    return r ? *r : "<error: " + r.error().text() + ">";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory is shared by all cases and keeps earlier files. The names must therefore
    // differ between cases, and no case may create "missing".
    fill(dir.path(), c.entries);
    std::string path = dir.file(c.path);
    EXPECT_EQ(shown(fenko::read_file(path)), c.bytes);
    EXPECT_EQ(shown(fenko::read_text_file(path)), c.text);
    EXPECT_EQ(fenko::read_attribute(path), c.attribute);
  }
}

TEST(Sysfs, Name) {
  struct Case {
    std::string path;
    std::optional<std::string> name;
  };
  // Empty and "." components are dropped and the last one left is the name. If that is "..", there
  // is no name: "/dev/sda/.." is not resolved to "dev". A byte that is not UTF-8 becomes U+FFFD.
  // The literal with \xFF is split because the letters a and b are hex digits and would otherwise
  // join the escape.
  const std::vector<Case> cases = {
      {"/dev/sda", "sda"},
      {"/dev/sda/", "sda"},
      {"/dev//sda", "sda"},
      {"sda", "sda"},
      {"/dev/./sda/.", "sda"},
      {"/dev/sda//./", "sda"},
      {"/dev/disk/by-label/x", "x"},  // links are not followed
      {"a/../b", "b"},
      {"../sda", "sda"},
      {"...", "..."},
      {"/dev/\xFF"
       "ab",
       "\uFFFD"
       "ab"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {".", std::nullopt},
      {"./", std::nullopt},
      {"..", std::nullopt},
      {"/dev/sda/..", std::nullopt},
      {"/dev/sda/../", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(fenko::sysfs_name(c.path), c.name);
  }
}

// The three ways programs look a device up under /sys, over one fixture tree.
TEST(Sysfs, SectorCountAndAttributes) {
  fenko::testing::TempDir dir;
  // The two files for one disk hold different numbers, so the result shows which was read: for
  // sda, 2048 comes from block and 1 from class/block.
  fill(dir.path(), {
                       {"block/sda/size", "2048\n"},
                       {"class/block/sda/size", "1\n"},
                       {"class/block/sda1/size", "100\n"},
                       {"block/sdb/size", "junk\n"},
                       {"class/block/sdb/size", "5\n"},
                       {"block/sdc/size", "\xFF\n"},
                       {"class/block/sdc/size", "7\n"},
                       {"block/sdd/size/", ""},
                       {"class/block/sdd/size", "9\n"},
                       {"block/plus/size", "+12\n"},
                       {"block/wide/size", "\u3000 12\t\u2028"},
                       {"block/neg/size", "-1\n"},
                       {"block/max/size", "18446744073709551615\n"},
                       {"block/over/size", "18446744073709551616\n"},
                       {"block/empty/size", ""},
                       {"block/two/size", "1 2\n"},
                       {"block/hex/size", "0x10\n"},
                       {"block/zoned/queue/zoned", " host-managed\n"},
                       {"class/block/size", "33\n"},  // what an empty name reaches
                       {"block/queue/zoned", "none\n"},
                   });
  struct Case {
    std::string device;
    // Read below block first; the file below class/block is tried only when the first one cannot
    // be read.
    std::optional<std::uint64_t> sectors;        // device_sector_count
    std::optional<std::uint64_t> class_sectors;  // class_block_sector_count
    std::optional<std::string> zoned;            // block_attribute(queue/zoned)
  };
  const auto none = std::nullopt;
  // Numbers are decimal, may carry a plus sign and may have white space around them.
  // 18446744073709551615 is the largest 64-bit value and is accepted; one more overflows and gives
  // nothing, as do "-1", "1 2", "0x10" and an empty file.
  const std::vector<Case> cases = {
      {"/dev/sda", 2048, 1, none},
      {"/dev/sda1", 100, 100, none},  // a partition: only the second file exists
      {"/dev/sdb", none, 5, none},    // read but not a number: no second try
      {"/dev/sdc", 7, 7, none},       // not UTF-8 counts as unreadable
      {"/dev/sdd", 9, 9, none},       // a directory cannot be read
      {"/dev/plus", 12, none, none},
      {"/dev/wide", 12, none, none},
      {"/dev/neg", none, none, none},
      {"/dev/max", UINT64_MAX, none, none},
      {"/dev/over", none, none, none},
      {"/dev/empty", none, none, none},
      {"/dev/two", none, none, none},
      {"/dev/hex", none, none, none},
      {"/dev/missing", none, none, none},
      {"/dev/disk/by-label/sda", 2048, 1, none},  // the last component, not the link target
      {"/dev/zoned", none, none, "host-managed"},
      {"/", none, 33, "none"},  // no name: only the variants that read with an empty one
      {"/dev/..", none, 33, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(fenko::device_sector_count(c.device, dir.path()), c.sectors);
    EXPECT_EQ(fenko::class_block_sector_count(c.device, dir.path()), c.class_sectors);
    EXPECT_EQ(fenko::block_attribute(c.device, "queue/zoned", dir.path()), c.zoned);
  }
}

TEST(Files, MountTable) {
  fenko::testing::TempDir dir;
  struct Case {
    std::string name;
    std::string content;
    std::vector<std::vector<std::string>> entries;
  };
  // The first four fields of a line make an entry and further ones are ignored; a line with fewer
  // than four is skipped without an error. Octal escapes such as \040 are not decoded, so a caller
  // that needs the real path must do that itself. The last line counts even without a newline.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"kernel lines",
       "proc /proc proc rw,nosuid 0 0\n/dev/vda1 / ext4 rw,relatime 0 0\n",
       {{"proc", "/proc", "proc", "rw,nosuid"}, {"/dev/vda1", "/", "ext4", "rw,relatime"}}},
      {"escapes kept",
       "/dev/sdb1 /mnt/my\\040disk vfat rw 0 0\n",
       {{"/dev/sdb1", "/mnt/my\\040disk", "vfat", "rw"}}},
      {"short lines skipped", "a b c\n\n   \na b c d\n", {{"a", "b", "c", "d"}}},
      {"any white space, runs, carriage return",
       "\t a\u00A0 b\tc  d\r\nlast x y z",
       {{"a", "b", "c", "d"}, {"last", "x", "y", "z"}}},
      {"line that is not UTF-8 skipped",
       "a b c d\n\xFF b c d\ne f g h\n",
       {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = fenko::read_mount_table(dir.write("mounts", c.content));
    ASSERT_TRUE(table);
    std::vector<std::vector<std::string>> got;
    for (const auto& e : *table) got.push_back({e.source, e.target, e.fs_type, e.options});
    EXPECT_EQ(got, c.entries);
  }
  auto missing = fenko::read_mount_table(dir.file("none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

// Each entry is handed on before the next line is read: the second line is
// written into the pipe only by the callback for the first, and a reader that
// read ahead would find the non-blocking pipe empty (EAGAIN ends the table).
TEST(Files, MountEntriesHandedOnAsTheyAreRead) {
  int p[2];
  // O_NONBLOCK makes a read on the empty pipe fail at once, where a blocking pipe would hang the
  // test.
  ASSERT_EQ(::pipe2(p, O_NONBLOCK), 0);
  const std::string first = "a b c d\n", second = "e f g h 0 0\n";
  ASSERT_EQ(::write(p[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::vector<std::string> seen;
  fenko::read_mount_entries(p[0], [&](const fenko::MountEntry& e) {
    seen.push_back(e.source + e.target + e.fs_type + e.options);
    // Only the first entry may do this, since the write end is closed afterwards. Closing it here
    // gives the reader a normal end of input after the second line.
    if (seen.size() == 1) {
      EXPECT_EQ(::write(p[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
      ::close(p[1]);
    }
  });
  ::close(p[0]);
  EXPECT_EQ(seen, (std::vector<std::string>{"abcd", "efgh"}));
}

// A read error part-way ends the table; the entries before it stand.
TEST(Files, MountEntriesEndAtAReadError) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_NONBLOCK), 0);
  const std::string first = "a b c d\npartial line";
  ASSERT_EQ(::write(p[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::vector<std::string> seen;
  // The write end stays open during the call. The read after "partial line" then fails with
  // EAGAIN; with the write end closed first it would be an ordinary end of input.
  fenko::read_mount_entries(p[0], [&](const fenko::MountEntry& e) { seen.push_back(e.source); });
  ::close(p[0]);
  ::close(p[1]);
  EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
}

}  // namespace

namespace {

TEST(Files, DirectoryListingAndStatus) {
  fenko::testing::TempDir dir;
  fill(dir.path(), {{"b", "x"}, {"a", ""}, {"sub/", ""}, {"\xFF", ""}});
  ASSERT_EQ(::symlink("b", dir.file("link").c_str()), 0);
  auto names = fenko::list_directory(dir.path());
  ASSERT_TRUE(names);
  // The order in which a directory gives its names is not defined, so both lists are sorted before
  // they are compared. Strings compare bytes as unsigned, which puts "\xFF" last.
  std::sort(names->begin(), names->end());
  // "." and ".." are left out, the link is listed under its own name, and the name that is not
  // UTF-8 comes back byte for byte.
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "b", "link", "sub", "\xFF"}));

  auto missing = fenko::list_directory(dir.file("nothing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
  auto not_dir = fenko::list_directory(dir.file("b"));
  ASSERT_FALSE(not_dir);
  EXPECT_EQ(not_dir.error().code, ENOTDIR);

  // Each name is copied into a string, because a string_view does not own its bytes.
  std::vector<std::string> streamed;
  ASSERT_TRUE(
      fenko::each_directory_entry(dir.path(), [&](std::string_view name) { streamed.emplace_back(name); }));
  std::sort(streamed.begin(), streamed.end());
  EXPECT_EQ(streamed, *names);
  auto stream_missing = fenko::each_directory_entry(dir.file("nothing"), [](std::string_view) {});
  ASSERT_FALSE(stream_missing);
  EXPECT_EQ(stream_missing.error().code, ENOENT);

  auto followed = fenko::file_status(dir.file("link"));
  ASSERT_TRUE(followed);
  EXPECT_TRUE(S_ISREG(followed->st_mode));
  // The size is that of "b", which holds the single byte "x", so the link was followed.
  EXPECT_EQ(followed->st_size, 1);
  auto link = fenko::link_status(dir.file("link"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(S_ISLNK(link->st_mode));
  auto gone = fenko::file_status(dir.file("nothing"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, ENOENT);
}

}  // namespace

TEST(Files, LinkTargets) {
  fenko::testing::TempDir dir;
  dir.write("file", "");
  const std::string long_target(3000, 'x');
  // The targets need not exist, as only the text stored in the link is read. The long one checks
  // that 3000 bytes come back whole, the second that control and non-UTF-8 bytes are kept.
  for (const std::string& target : {"b"s, "a\x1b\xff"s, long_target}) {
    SCOPED_TRACE(target.size());
    const std::string link = dir.file("link");
    ::unlink(link.c_str());
    // symlink fails when the name is taken, hence the unlink before it; on the first round there
    // is nothing to remove and its result is ignored.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(fenko::read_link(link), target);
  }
  // The system's readlink gives EINVAL for a file that exists but is not a link, which sets it
  // apart from a missing one.
  EXPECT_EQ(fenko::read_link(dir.file("file")).error().code, EINVAL);
  EXPECT_EQ(fenko::read_link(dir.file("nothing")).error().code, ENOENT);
  EXPECT_FALSE(fenko::read_link("a\0b"s));
}

TEST(Files, PathsWithAZeroByteAreRefused) {
  fenko::testing::TempDir dir;
  const std::string file = dir.write("f", "content");
  EXPECT_TRUE(fenko::check_path(file));
  // The check looks for zero bytes only; an empty path passes and is left for the system call to
  // refuse.
  EXPECT_TRUE(fenko::check_path(""));

  // The part before the zero byte names a file that exists: it is not used.
  const std::string cut = file + "\0x"s;
  const std::string kText = "path contains a zero byte";
  auto check = fenko::check_path(cut);
  ASSERT_FALSE(check);
  EXPECT_FALSE(check.error().is_os());
  EXPECT_EQ(check.error().text(), kText);
  EXPECT_EQ(fenko::check_path("\0"s).error().text(), kText);

  EXPECT_EQ(fenko::open_file(cut, O_RDONLY).error().text(), kText);
  EXPECT_EQ(fenko::read_file(cut).error().text(), kText);
  EXPECT_EQ(fenko::file_status(cut).error().text(), kText);
  EXPECT_EQ(fenko::link_status(cut).error().text(), kText);
  EXPECT_EQ(fenko::list_directory(dir.path() + "\0"s).error().text(), kText);
  EXPECT_EQ(fenko::write_attribute(cut, "x").error().text(), kText);
  // read_attribute has no error to return, so a refused path looks the same as an unreadable file.
  EXPECT_EQ(fenko::read_attribute(cut), std::nullopt);
  // Nothing was created or changed.
  EXPECT_EQ(fenko::open_file(dir.file("new") + "\0"s, O_WRONLY | O_CREAT).error().text(), kText);
  EXPECT_FALSE(fenko::file_status(dir.file("new")));
  EXPECT_EQ(fenko::testing::read_bytes(file), "content");
}

TEST(Files, AttributeWrite) {
  fenko::testing::TempDir dir;
  // The existing file takes the value at its start, in place: never truncated.
  const std::string attribute = dir.write("disksize", "0000000\n");
  ASSERT_TRUE(fenko::write_attribute(attribute, "42"));
  // "42" replaces the first two of the eight bytes and the other six, "00000\n", stay.
  EXPECT_EQ(fenko::testing::read_bytes(attribute), "4200000\n");

  // A missing file is an error and is not created.
  auto missing = fenko::write_attribute(dir.file("reset"), "1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_FALSE(fenko::file_status(dir.file("reset")));

  // A directory, and a file that cannot be written.
  EXPECT_EQ(fenko::write_attribute(dir.path(), "1").error().code, EISDIR);
  const std::string read_only = dir.write("ro", "7", 0444);
  // Root may write despite mode 0444, so the refusal can only be checked as another user.
  if (::geteuid() != 0) {
    EXPECT_EQ(fenko::write_attribute(read_only, "1").error().code, EACCES);
    EXPECT_EQ(fenko::testing::read_bytes(read_only), "7");
  }
}
