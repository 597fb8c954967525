// faillog: the users of the login-failure file that have a failure count or
// a failure maximum. Its options for setting limits and resetting counts are
// accepted and change nothing.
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
#include <utility>
#include <vector>

#include "fenko/bytes.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "login-utils/login_records.hpp"
#include "login-utils/passwd_lines.hpp"

namespace {

constexpr std::string_view kCommand = "faillog";

struct Args {
  bool all = false;
  std::optional<std::uint32_t> days;
  std::optional<std::uint32_t> lock_secs;
  std::optional<std::uint32_t> maximum;
  bool reset = false;
  std::optional<std::string> user;
  std::optional<std::string> file;
};

// One record of the login-failure file: failure count and maximum, the line
// and time of the last failure. Record k belongs to user ID k.
constexpr std::size_t kRecordSize = 32;
using FaillogRecord = std::span<const std::uint8_t, kRecordSize>;

struct FaillogEntry {
  std::uint32_t uid = 0;
  std::int16_t failures = 0;
  std::int16_t maximum = 0;
  std::int64_t time = 0;
  std::string line;
};

FaillogEntry entry_of(std::uint32_t uid, FaillogRecord r) {
  const std::span<const std::uint8_t> bytes(r);
  return {.uid = uid,
          .failures = static_cast<std::int16_t>(fenko::load_le16(bytes)),
          .maximum = static_cast<std::int16_t>(fenko::load_le16(bytes.subspan(2))),
          .time = static_cast<std::int64_t>(fenko::load_le64(bytes.subspan(16))),
          .line = fenko::login_utils::bytes_to_string({reinterpret_cast<const char*>(r.data()) + 4, 12})};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Display faillog records or set failure limits")
      .flag(args.all,
            {.id = "all", .short_name = 'a', .help = "Show all entries including users with no failures"})
      .value(args.days, {.id = "days", .short_name = 'd', .help = "Show entries more recent than days"})
      .value(args.lock_secs, {.id = "lock_secs", .short_name = 'l', .help = "Lock account after N seconds"})
      .value(args.maximum, {.id = "maximum", .short_name = 'm', .help = "Maximum failure count before lock"})
      .flag(args.reset, {.id = "reset", .short_name = 'r', .help = "Reset count for user"})
      .value(args.user, {.id = "user", .short_name = 'u', .help = "Specific user"})
      .value(args.file,
             {.id = "file", .short_name = 'f', .help = "Use this file instead of /var/log/faillog"})
      .parse(argc, argv);
  const std::string path = args.file.value_or("/var/log/faillog");

  auto opened = fenko::open_file(path, O_RDONLY);
  if (!opened && opened.error().code == ENOENT) return 0;
  fenko::UniqueFd fd = fenko::or_fail(std::move(opened), "{}", path);
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) < 0) {
    if (errno == ENOENT) return 0;
    fenko::fail("{}: {}", path, fenko::Error::last_os());
  }
  // Record numbers are user IDs: no more records than there are IDs.
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size) / kRecordSize, 1ull << 32);

  // Records in a hole of the file are zero: no count and no maximum, never
  // kept, so the holes are not read.
  std::vector<FaillogEntry> kept;
  fenko::login_utils::read_id_records(
      fd.get(), kRecordSize, count,
      [&](std::uint64_t k, std::span<const std::uint8_t> bytes) {
        FaillogEntry e = entry_of(static_cast<std::uint32_t>(k), bytes.first<kRecordSize>());
        if (e.failures != 0 || e.maximum != 0) kept.push_back(std::move(e));
      },
      [](std::uint64_t, std::uint64_t) {});
  fd = fenko::UniqueFd();
  if (kept.empty()) {
    fenko::out("No failures recorded.\n");
    return 0;
  }

  fenko::out("{} {} {} {} Last\n", fenko::pad_right("Username", 16), fenko::pad_left("Failures", 6),
             fenko::pad_left("Maximum", 6), fenko::pad_right("Line", 12));
  fenko::login_utils::UserNames names;
  for (const FaillogEntry& e : kept) {
    const std::string name = names.name(e.uid);
    if (args.user && name != *args.user) continue;
    fenko::out("{} {} {} {} {}\n", fenko::pad_right(name, 16), fenko::pad_left(std::to_string(e.failures), 6),
               fenko::pad_left(std::to_string(e.maximum), 6), fenko::pad_right(e.line, 12),
               e.time == 0 ? std::string("never") : std::to_string(e.time));
  }
}
