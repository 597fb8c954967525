// lastlog: the latest login of every user ID of the last-login file, or of
// one user, with names from /etc/passwd.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fenko/bytes.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/time.hpp"
#include "login-utils/login_records.hpp"
#include "login-utils/passwd_lines.hpp"

namespace {

// Walks a file of fixed-size records indexed by user ID and prints a row for each one that passes
// the filters. Stored records are decoded by entry_of, while holes yield entries with only a user
// ID; both go through the same row function in main. That function finds the name, applies the
// filters and writes the header just before the first row, so a run with no match prints nothing.
// The name table is shared by all rows.
constexpr std::string_view kCommand = "lastlog";
constexpr std::int64_t kDay = 86400;

struct Args {
  std::optional<std::uint32_t> days;
  std::optional<std::uint32_t> before;
  std::optional<std::string> user;
  std::optional<std::string> file;
  bool no_hostnames = false;
};

// One record of the last-login file: the time (0 for never), the line and
// the host of the latest login. Record k belongs to user ID k.
constexpr std::size_t kRecordSize = 292;
using LastlogRecord = std::span<const std::uint8_t, kRecordSize>;

struct LastlogEntry {
  std::uint32_t uid = 0;
  std::int64_t time = 0;
  std::string line;
  std::string host;
};

// The layout is 4 bytes of time, 32 of line and 256 of host, which together fill the 292 bytes.
// The time is read as signed before it is widened, so the bytes ff ff ff ff mean -1, not
// 4294967295; this also keeps it in the range that date_text relies on.
LastlogEntry entry_of(std::uint32_t uid, LastlogRecord record) {
  const auto text = [&](std::size_t at, std::size_t width) {
    return fenko::login_utils::bytes_to_string({reinterpret_cast<const char*>(record.data()) + at, width});
  };
  return {.uid = uid,
          .time = static_cast<std::int32_t>(fenko::load_le32(record)),
          .line = text(4, 32),
          .host = text(36, 256)};
}

[[noreturn]] void fail_on(const std::string& path, const fenko::Error& error) {
  if (error.code == ENOENT) fenko::fail("{}: No such file or directory", path);
  fenko::fail("{}: {}", path, error);
}

// The product is taken in 64 bits, so even 4294967295 days, about 3.7e14 seconds, does not
// overflow. With the clock at 1000000, one day gives 913600.
std::int64_t cut_off(std::uint32_t days) {
  return fenko::wall_clock_now().seconds - static_cast<std::int64_t>(days) * kDay;
}

// Filters combine, so a row must pass each one given. A time equal to the cut-off passes days and
// fails before: with a cut-off of 913600, 913600 is recent and 913599 is old. A time of 0 is no
// date, so it passes days but never before.
bool passes(const Args& args, const LastlogEntry& e, const std::string& name) {
  if (args.user && name != *args.user) return false;
  if (args.days && e.time != 0 && e.time < cut_off(*args.days)) return false;
  if (args.before && (e.time == 0 || e.time >= cut_off(*args.before))) return false;
  return true;
}

std::string date_text(std::int64_t time) {
  if (time == 0) return "**Never logged in**";
  return *fenko::format_local_time(time, "%a %b %e %H:%M:%S %z %Y");  // any 32-bit time has a date
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Reports the most recent login of all users or of a given user")
      .value(args.days,
             {.id = "days", .short_name = 'd', .help = "Print only the records more recent than days"})
      .value(args.before, {.id = "before", .short_name = 'b', .help = "Show entries older than days"})
      .value(args.user, {.id = "user", .short_name = 'u', .help = "Print lastlog record for specific user"})
      .value(args.file,
             {.id = "file", .short_name = 'f', .help = "Use this file instead of /var/log/lastlog"})
      .flag(args.no_hostnames, {.id = "no_hostnames", .short_name = 'R', .help = "Do not show hostnames"})
      .parse(argc, argv);
  const std::string path = args.file.value_or("/var/log/lastlog");

  auto fd = fenko::open_file(path, O_RDONLY);
  if (!fd) fail_on(path, fd.error());
  // The end offset gives the file size, and the second seek returns to the start before reading.
  // The division below drops an incomplete last record: 600 bytes hold two records, with 16 bytes
  // left over.
  const off_t size = ::lseek(fd->get(), 0, SEEK_END);
  if (size < 0 || ::lseek(fd->get(), 0, SEEK_SET) < 0) fail_on(path, fenko::Error::last_os());
  // Record numbers are user IDs: no more records than there are IDs.
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size) / kRecordSize, 1ull << 32);

  fenko::login_utils::UserNames names;
  bool header = false;
  const auto row = [&](const LastlogEntry& e) {
    // The name is needed before filtering because the user option compares names, not numbers; an
    // ID without a name can be chosen by its "uid" form. The comparison uses the unmasked name,
    // and control characters are masked only for printing.
    const std::string name = names.name(e.uid);
    if (!passes(args, e, name)) return;
    if (!header) {
      header = true;
      fenko::out("{} {} {}Latest\n", fenko::pad_right("Username", 16), fenko::pad_right("Port", 8),
                 args.no_hostnames ? "" : fenko::pad_right("From", 16) + " ");
    }
    fenko::out("{} {} {}{}\n", fenko::pad_right(fenko::mask_controls(name), 16),
               fenko::pad_right(fenko::mask_controls(e.line), 8),
               args.no_hostnames ? "" : fenko::pad_right(fenko::mask_controls(e.host), 16) + " ",
               date_text(e.time));
  };
  // A record in a hole of the file was never used: it still has its row.
  fenko::login_utils::read_id_records(
      fd->get(), kRecordSize, count,
      [&](std::uint64_t k, std::span<const std::uint8_t> bytes) {
        row(entry_of(static_cast<std::uint32_t>(k), bytes.first<kRecordSize>()));
      },
      [&](std::uint64_t first, std::uint64_t end) {
        // The range excludes end. The time stays at its default of 0, so these rows read as never
        // logged in. The cap on count keeps k below 2^32, so the cast loses nothing.
        for (std::uint64_t k = first; k < end; ++k) row({.uid = static_cast<std::uint32_t>(k)});
      });
}
