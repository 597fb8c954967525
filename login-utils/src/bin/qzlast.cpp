// last: the login and logout records of a record file, newest first, and the
// time its records begin.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/time.hpp"
#include "login-utils/login_records.hpp"

namespace {

constexpr std::string_view kCommand = "last";
constexpr std::int16_t kLogin = 7;
constexpr std::int16_t kEnded = 8;

struct Args {
  std::optional<std::uint64_t> num;
  std::optional<std::string> file;
  bool ip = false;
  std::vector<std::string> users;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Show a listing of last logged in users")
      .value(args.num, {.id = "num", .short_name = 'n', .help = "Number of lines to show"})
      .value(args.file, {.id = "file", .short_name = 'f', .help = "Use specific file"})
      .flag(args.ip, {.id = "ip", .short_name = 'i', .help = "Show IP addresses"})
      .operands(args.users, {.id = "users", .help = "Usernames to filter"})
      .parse(argc, argv);
  const std::string path = args.file.value_or("/var/log/wtmp");

  auto fd = fenko::open_file(path, O_RDONLY);
  if (!fd) fenko::fail("{}: {}", path, fd.error());
  const std::uint64_t count = fenko::login::utmp_record_count(fd->get());
  ::lseek(fd->get(), 0, SEEK_SET);  // a failure leaves the reads nothing to find

  // Only what can be printed is held: the first record's time for the
  // trailer and the newest records that can become rows.
  std::optional<std::int64_t> begins;
  fenko::login::NewestRecords rows(args.num);
  fenko::login::read_utmp_records(fd->get(), count, [&](const fenko::login::UtmpRecord& r) {
    if (!begins) begins = r.seconds;
    if (r.type != kLogin && r.type != kEnded) return;
    if (!fenko::login::user_wanted(args.users, fenko::login::bytes_to_string(r.user))) return;
    rows.push(r);
  });

  for (const fenko::login::UtmpRecord& r : rows) {
    // Any 32-bit time has a calendar date.
    const std::string when = fenko::format_time(*fenko::utc_time(r.seconds), "%a %b %e %H:%M");
    fenko::out("{}{} - {}\n", fenko::login::login_row_start(r), when,
               r.type == kLogin ? "still logged in" : "gone");
  }
  const std::int64_t start = begins.value_or(fenko::wall_clock_now().seconds);
  fenko::out("\nwtmp begins {}\n", *fenko::format_local_time(start, "%a %b %e %H:%M:%S %Y"));
}
