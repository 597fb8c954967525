// End-to-end tests of swaplabel on image files the tests build themselves,
// and the chain mkswap -> swaplabel -> relabel -> swaplabel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::make_patterned;
using fenko::testing::pattern_bytes;
using fenko::testing::read_bytes;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using fenko::testing::write_bytes;

constexpr std::string_view kProgram = "qzswaplabel";
// The tests pass this seed both to make_patterned and to pattern_bytes, so the expected content of
// a region can be recomputed from its offset, length and seed without reading the file first.
constexpr std::uint32_t kSeed = 21;
// The sixteen raw bytes stand in the same order as the hex digits of kUuidText, 01 23 45 67 first,
// with no swapping of the leading groups. The two constants must change together.
const std::string kUuid16("\x01\x23\x45\x67\x89\xab\xcd\xef\xfe\xdc\xba\x98\x76\x54\x32\x10", 16);
constexpr std::string_view kUuidText = "01234567-89ab-cdef-fedc-ba9876543210";
const std::string kZeroUuidLine = "UUID:  00000000-0000-0000-0000-000000000000\n";

// Built by count because a plain literal such as "\0\0" converted to std::string ends at its first
// zero byte and would come out empty.
std::string zeros(std::size_t n) {
  return std::string(n, '\0');
}

// A patterned image of `size` bytes with the given fields written over it.
std::string make_area(const TempDir& dir, std::uint64_t size, const std::string& magic,
                      const std::string& uuid16, const std::string& label16) {
  const std::string path = dir.file("area");
  // The pattern has to go down first, since it covers the whole file and would otherwise wipe out
  // the fields. What stays visible around them lets a test notice a stray write.
  make_patterned(path, size, kSeed);
  // The fields touch: the UUID fills 1036 to 1051, the label 1052 to 1067, and the ten magic bytes
  // 4086 to 4095, the end of the first 4096 bytes. A caller must pass exactly 16, 16 and 10 bytes,
  // or the layout moves.
  write_bytes(path, 1036, uuid16);
  write_bytes(path, 1052, label16);
  write_bytes(path, 4086, magic);
  return path;
}

// The magic must already be in its escaped form, because it is pasted in unchanged. This line is
// expected on stderr; on its own it goes with status 0, and with -L or -U it is followed by the
// "not a swap device" refusal and status 1.
std::string warning(const std::string& device, const std::string& escaped_magic) {
  return "swaplabel: " + device + ": does not appear to be a swap area (magic: \"" + escaped_magic + "\")\n";
}

TEST(Swaplabel, ShowsLabelAndUuid) {
  struct Case {
    std::string name;
    std::string label16;
    std::string out_label;
  };
  const std::vector<Case> cases = {
      {"plain label", "data" + zeros(12), "data"},
      {"up to the first zero byte", std::string("ab\0cd", 5) + zeros(11), "ab"},
      {"sixteen bytes without a zero", "sixteen-chars-xy", "sixteen-chars-xy"},
      {"trailing blank kept", "swap " + zeros(11), "swap "},
      {"empty label", zeros(16), ""},
      {"bytes that are not UTF-8",
       "a\xff"
       "b\xc3" +
           zeros(12),
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"},
      {"multi-byte label", "\xc3\xa9t\xc3\xa9" + zeros(11), "\xc3\xa9t\xc3\xa9"},
      // Control characters from the medium never reach the terminal.
      {"escape sequence", "\x1b[2J\x1b]0;t\x07x" + zeros(5), "?[2J?]0;t?x"},
      {"tab, DEL and C1 controls", "a\tb\x7f\xc2\x9b\xc2\x85" + zeros(8), "a?b???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string area = make_area(dir, 8192, "SWAPSPACE2", kUuid16, c.label16);
    auto r = fenko::testing::run(kProgram, {area});
    fenko::testing::expect_result(r, "LABEL: " + c.out_label + "\nUUID:  " + std::string(kUuidText) + "\n",
                                  "", 0);
    EXPECT_EQ(read_bytes(area).size(), 8192u);
  }
}

// When the program only displays, a wrong signature is no error: the label and UUID are still
// printed on stdout, the warning goes to stderr and the status is 0. RefusesWithoutWriting covers
// the same signatures once a change is asked for.
TEST(Swaplabel, WrongMagicIsShownEscaped) {
  struct Case {
    std::string magic;  // ten bytes
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"SWAPSPACE1", "SWAPSPACE1"},
      {"swapspace2", "swapspace2"},
      {zeros(10), "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"},
      {std::string("q\"\\\t\r\n\0 'z", 10), "q\\\"\\\\\\t\\r\\n\\0 'z"},
      {"\x01\x1b\x7f"
       "abcdefg",
       "\\u{1}\\u{1b}\\u{7f}abcdefg"},
      // A combining mark, a no-break space and a zero width space.
      {"e\xcc\x81\xc2\xa0\xe2\x80\x8b"
       "ab",
       "e\\u{301}\\u{a0}\\u{200b}ab"},
      // Line separator, byte order mark, private use.
      {"\xe2\x80\xa8\xef\xbb\xbf\xee\x80\x80x", "\\u{2028}\\u{feff}\\u{e000}x"},
      // A language tag (format character) and a variation selector.
      {"\xf3\xa0\x80\x81\xf3\xa0\x84\x80"
       "ab",
       "\\u{e0001}\\u{e0100}ab"},
      // Invalid sequences become the replacement character, which is printable.
      {"\xff\xfe"
       "SWAPSPAC",
       "\xef\xbf\xbd\xef\xbf\xbdSWAPSPAC"},
      {"SWAPSPACE\xe2", "SWAPSPACE\xef\xbf\xbd"},
      {"\xc3\xa9t\xc3\xa9 swap", "\xc3\xa9t\xc3\xa9 swap"},
      {"\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80", "\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    // A miscounted hex escape in the table would shift the end of the magic away from 4096 and
    // break the layout computed below, so the length is checked before the file is built.
    ASSERT_EQ(c.magic.size(), 10u);
    TempDir dir;
    const std::string area = make_area(dir, 8192, c.magic, zeros(16), "m" + zeros(15));
    auto r = fenko::testing::run(kProgram, {area});
    fenko::testing::expect_result(r, "LABEL: m\n" + kZeroUuidLine, warning(area, c.escaped), 0);
    // The expected file is assembled piece by piece: 1036 pattern bytes, 16 of UUID, 16 of label,
    // 3018 of pattern from 1068 up to 4086, the 10 magic bytes and 4096 more of pattern, 8192 in
    // total. Displaying must leave all of it as it was.
    EXPECT_EQ(read_bytes(area), pattern_bytes(0, 1036, kSeed) + zeros(16) + "m" + zeros(15) +
                                    pattern_bytes(1068, 4086 - 1068, kSeed) + c.magic +
                                    pattern_bytes(4096, 4096, kSeed));
  }
}

// 5120 bytes is the smallest size accepted here; RefusesWithoutWriting shows 5119 being turned
// down. The blank after "LABEL:" stays even when the label is empty.
TEST(Swaplabel, ZeroFilledArea) {
  TempDir dir;
  const std::string area = dir.write("zeros", zeros(5120));
  auto r = fenko::testing::run(kProgram, {area});
  fenko::testing::expect_result(r, "LABEL: \n" + kZeroUuidLine,
                                warning(area, "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"), 0);
}

TEST(Swaplabel, ChangesOnlyTheGivenFields) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // the device follows
    std::string err;
    std::string uuid16;   // expected at 1036
    std::string label16;  // expected at 1052
  };
  // Longer than "fresh" on purpose: if the new label were written without zero padding, "abel"
  // from the old one would remain behind it.
  const std::string old_label = "old-label" + zeros(7);
  // Labels are cut by bytes, not characters: "a" plus eight two-byte characters is 17 bytes, so
  // the stored 16 end in a lone \xc3. The confirmation still quotes the argument whole. Setting a
  // UUID prints nothing, and its accepted spellings all lead to the same 16 bytes.
  const std::vector<Case> cases = {
      {"label", {"-L", "fresh"}, "swaplabel: label set to 'fresh'\n", kUuid16, "fresh" + zeros(11)},
      {"long label stored cut, confirmed whole",
       {"-L", "twenty-characters-ab"},
       "swaplabel: label set to 'twenty-characters-ab'\n",
       kUuid16,
       "twenty-character"},
      {"label cut inside a character",
       {"--label", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
       "swaplabel: label set to 'a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9'\n",
       kUuid16,
       "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"},
      {"empty label", {"-L", ""}, "swaplabel: label set to ''\n", kUuid16, zeros(16)},
      {"UUID text form",
       {"-U", "00112233-4455-6677-8899-aabbccddeeff"},
       "",
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       old_label},
      {"UUID upper case",
       {"-U", "00112233-4455-6677-8899-AABBCCDDEEFF"},
       "",
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       old_label},
      {"UUID without hyphens",
       {"--uuid", "00112233445566778899aabbccddeeff"},
       "",
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       old_label},
      {"UUID in braces",
       {"-U", "{00112233-4455-6677-8899-aabbccddeeff}"},
       "",
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       old_label},
      {"UUID behind urn:uuid:",
       {"-U", "urn:uuid:00112233-4455-6677-8899-aabbccddeeff"},
       "",
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16),
       old_label},
      {"both",
       {"-U", "ffffffff-ffff-ffff-ffff-ffffffffffff", "-L", "both"},
       "swaplabel: label set to 'both'\n",
       std::string(16, '\xff'),
       "both" + zeros(12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string area = make_area(dir, 8192, "SWAPSPACE2", kUuid16, old_label);
    const std::string before = read_bytes(area);
    auto args = c.args;
    args.push_back(area);
    auto r = fenko::testing::run(kProgram, args);
    fenko::testing::expect_result(r, "", c.err, 0);
    // Starting from the bytes read before the run, only the two fields are replaced, so a change
    // anywhere else fails the comparison. The replacements must be 16 bytes long, or the rest of
    // the expected file would shift.
    std::string expected = before;
    expected.replace(1036, 16, c.uuid16);
    expected.replace(1052, 16, c.label16);
    EXPECT_EQ(read_bytes(area), expected);
  }
}

TEST(Swaplabel, RefusesWithoutWriting) {
  struct Case {
    std::string name;
    std::uint64_t size;
    std::string magic;
    std::vector<std::string> args;
    std::string err;
  };
  // "@" stands for a path that exists only once the temporary directory is made; with_paths fills
  // it in for both the arguments and the expected messages.
  const std::string not_swap = "swaplabel: @: not a swap device\n";
  const std::string zero_magic =
      "swaplabel: @: does not appear to be a swap area (magic: "
      "\"\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\")\n";
  // The rows also fix the order of the checks. A bad UUID is reported before the device is opened,
  // so a missing path goes unmentioned, and it stops a valid label given alongside. A file that is
  // too short gets no magic warning, even with a good signature at 4086. Braces are accepted
  // around the hyphenated form in ChangesOnlyTheGivenFields but not around 32 bare digits. A
  // directory opens for reading and fails later, whereas with -L the open itself fails.
  const std::vector<Case> cases = {
      {"label on an area without the signature", 8192, zeros(10), {"-L", "x", "@"}, zero_magic + not_swap},
      {"UUID on an area without the signature",
       8192,
       "SWAPSPACE1",
       {"-U", std::string(kUuidText), "@"},
       "swaplabel: @: does not appear to be a swap area (magic: \"SWAPSPACE1\")\n" + not_swap},
      {"both on an area without the signature",
       8192,
       zeros(10),
       {"-L", "x", "-U", std::string(kUuidText), "@"},
       zero_magic + not_swap},
      {"UUID that does not parse",
       8192,
       "SWAPSPACE2",
       {"-U", "not-a-uuid", "@"},
       "swaplabel: not-a-uuid: invalid UUID\n"},
      {"bad UUID stops the label too",
       8192,
       "SWAPSPACE2",
       {"-L", "x", "-U", "0123", "@"},
       "swaplabel: 0123: invalid UUID\n"},
      {"bad UUID checked before the device is opened",
       8192,
       "SWAPSPACE2",
       {"-U", "{0123456789abcdef0123456789abcdef}", "/nonexistent/fenko/swap"},
       "swaplabel: {0123456789abcdef0123456789abcdef}: invalid UUID\n"},
      {"one byte short of the header block", 5119, "SWAPSPACE2", {"@"}, not_swap},
      {"short with a label", 5119, "SWAPSPACE2", {"-L", "x", "@"}, not_swap},
      {"empty file", 0, "", {"@"}, not_swap},
      {"missing device",
       8192,
       "SWAPSPACE2",
       {"/nonexistent/fenko/swap"},
       "swaplabel: /nonexistent/fenko/swap: No such file or directory (os error 2)\n"},
      {"missing device with a label",
       8192,
       "SWAPSPACE2",
       {"-L", "x", "/nonexistent/fenko/swap"},
       "swaplabel: /nonexistent/fenko/swap: No such file or directory (os error 2)\n"},
      {"a directory cannot be read", 8192, "SWAPSPACE2", {"@dir"}, "swaplabel: @dir: not a swap device\n"},
      {"a directory cannot be opened for writing",
       8192,
       "SWAPSPACE2",
       {"-L", "x", "@dir"},
       "swaplabel: @dir: Is a directory (os error 21)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string sub = dir.file("d");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string area = sub + "/area";
    make_patterned(area, c.size, kSeed);
    // The magic ends at 4096, so it is written only where it fits. The empty file must stay empty,
    // while the 5119-byte ones still get a valid signature and are refused for their size alone.
    if (c.size >= 4096) write_bytes(area, 4086, c.magic);
    const std::string before = read_bytes(area);
    // "@" is the area, "@dir" the directory that holds it.
    const fenko::testing::Tokens paths = {{"@dir", sub}, {"@", area}};
    auto r = fenko::testing::run(kProgram, fenko::testing::with_paths(c.args, paths));
    fenko::testing::expect_result(r, "", fenko::testing::with_paths(c.err, paths), 1);
    EXPECT_EQ(read_bytes(area), before);
  }
}

// Root is needed to start with, because the program is run with drop_privileges; permission bits
// would not normally stop root from writing.
TEST(Swaplabel, PermissionDenied) {
  skip_unless_root();
  TempDir dir;
  // The unprivileged program has to be able to pass through the temporary directory, otherwise
  // even the display case would fail on the path instead of on the file mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string area = make_area(dir, 8192, "SWAPSPACE2", kUuid16, "data" + zeros(12));
  ASSERT_EQ(::chmod(area.c_str(), 0444), 0);
  const std::string before = read_bytes(area);
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  // Mode 0444 separates the two ways of opening: display needs read access only and succeeds,
  // while -L or -U asks for write access and is refused at once with error 13.
  const std::vector<Case> cases = {
      {{area}, "LABEL: data\nUUID:  " + std::string(kUuidText) + "\n", "", 0},
      {{"-L", "x", area}, "", "swaplabel: " + area + ": Permission denied (os error 13)\n", 1},
      {{"-U", std::string(kUuidText), area},
       "",
       "swaplabel: " + area + ": Permission denied (os error 13)\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    RunOptions o;
    o.args = c.args;
    o.drop_privileges = true;
    auto r = fenko::testing::run(kProgram, o);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    EXPECT_EQ(read_bytes(area), before);
  }
}

// A field that cannot be written is reported, without the confirmation, and
// the run ends there. The area is a memory file sealed against writing: it
// opens read-write, reads back whole, and refuses every write; being memory,
// it could never serve as swap.
TEST(Swaplabel, WriteFailure) {
  skip_unless_root();
  struct Case {
    std::vector<std::string> args;
  };
  // With both options given, still just one error line is expected, since the first failed write
  // ends the run.
  const std::vector<Case> cases = {
      {{"-L", "x"}},
      {{"-U", std::string(kUuidText)}},
      {{"-L", "x", "-U", std::string(kUuidText)}},
  };
  std::string area_bytes = pattern_bytes(0, 8192, kSeed);
  // These 32 zeros clear the UUID and the label together, 1036 to 1067. The valid signature set
  // next is needed so that the program gets past its check and actually tries to write.
  area_bytes.replace(1036, 32, zeros(32));
  area_bytes.replace(4086, 10, "SWAPSPACE2");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Without MFD_ALLOW_SEALING the later F_ADD_SEALS call would be refused.
    const int fd = ::memfd_create("fenko-swaplabel", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The content has to be in place before the seals are added, as no write succeeds afterwards.
    ASSERT_EQ(::pwrite(fd, area_bytes.data(), area_bytes.size(), 0), static_cast<ssize_t>(area_bytes.size()));
    ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL), 0)
        << std::strerror(errno);
    // The path names this process by number because /proc/self would mean the program itself once
    // it opens it, and the close-on-exec descriptor is not inherited there. The descriptor must
    // therefore stay open here until the run is over.
    const std::string area = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
    {
      // What the program meets: the read-write open works, the write does not.
      const int again = ::open(area.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(again, 0) << std::strerror(errno);
      // Confirms that the failure comes from the write with EPERM, which is error 1, the number
      // expected in the program's message below.
      EXPECT_EQ(::pwrite(again, "x", 1, 1052), -1);
      EXPECT_EQ(errno, EPERM);
      ::close(again);
    }
    auto args = c.args;
    args.push_back(area);
    auto r = fenko::testing::run(kProgram, args);
    fenko::testing::expect_result(r, "", "swaplabel: " + area + ": Operation not permitted (os error 1)\n",
                                  1);
    // One byte more than the area holds, so that a file that had grown would return a larger count
    // than expected.
    std::string after(area_bytes.size() + 1, '\0');
    EXPECT_EQ(::pread(fd, after.data(), after.size(), 0), static_cast<ssize_t>(area_bytes.size()));
    after.resize(area_bytes.size());
    EXPECT_EQ(after, area_bytes);
    ::close(fd);
  }
}

TEST(Swaplabel, Help) {
  // The text is spelled out in full, column spacing included, so a change to the options or their
  // wording has to be repeated here.
  fenko::testing::expect_help(kProgram,
                              "Print or change the label or UUID of a swap area\n"
                              "\n"
                              "Usage: qzswaplabel [OPTIONS] <DEVICE>\n"
                              "\n"
                              "Arguments:\n"
                              "  <DEVICE>  Device\n"
                              "\n"
                              "Options:\n"
                              "  -L, --label <LABEL>  Set label\n"
                              "  -U, --uuid <UUID>    Set UUID\n"
                              "  -h, --help           Print help\n");
}

TEST(Swaplabel, UsageErrors) {
  // In order: no device, two options lacking their value, an unknown option, two devices, and a
  // repeated -L.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-L"}, {"-U"}, {"-x", "/nonexistent/fenko/swap"}, {"a", "b"}, {"-L", "a", "-L", "b", "c"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto r = fenko::testing::run(kProgram, args);
    fenko::testing::expect_usage_error(r);
  }
}

// An area made by mkswap is shown, relabelled and shown again; only the label
// and UUID fields change.
TEST(Swaplabel, ReadBackChain) {
  TempDir dir;
  const std::string area = dir.file("swapfile");
  make_patterned(area, 65536, kSeed);
  // The UUID is given in upper case without hyphens, yet the display below shows it in lower case
  // with hyphens, as the area holds bytes and not the text.
  auto made =
      fenko::testing::run("qzmkswap", {"-L", "first", "-U", "0123456789ABCDEF0123456789ABCDEF", area});
  ASSERT_EQ(made.status, 0) << made.err;
  // What mkswap writes elsewhere is not predicted here; this snapshot serves as the baseline for
  // the final comparison.
  const std::string after_mkswap = read_bytes(area);

  auto shown = fenko::testing::run(kProgram, {area});
  fenko::testing::expect_result(shown, "LABEL: first\nUUID:  01234567-89ab-cdef-0123-456789abcdef\n", "", 0);

  auto relabelled = fenko::testing::run(
      kProgram, {"-L", "second label", "-U", "urn:uuid:fedcba98-7654-3210-fedc-ba9876543210", area});
  fenko::testing::expect_result(relabelled, "", "swaplabel: label set to 'second label'\n", 0);

  auto again = fenko::testing::run(kProgram, {area});
  fenko::testing::expect_result(again, "LABEL: second label\nUUID:  fedcba98-7654-3210-fedc-ba9876543210\n",
                                "", 0);

  // The display runs in between must leave no trace either, as the final content is compared with
  // the snapshot plus the two new fields. "second label" is 12 bytes, so 4 zeros fill its field.
  std::string expected = after_mkswap;
  expected.replace(1036, 16,
                   std::string("\xfe\xdc\xba\x98\x76\x54\x32\x10\xfe\xdc\xba\x98\x76\x54\x32\x10", 16));
  expected.replace(1052, 16, "second label" + zeros(4));
  EXPECT_EQ(read_bytes(area), expected);
}

}  // namespace
