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

  const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(path, O_RDONLY), "{}", path);
  const std::uint64_t count = fenko::login_utils::utmp_record_count(fd.get());

  // Two passes, so that no record is held: the first finds the records that
  // can be read and the first of them, whose time the trailer gives; the
  // second goes from the newest of them back and writes each row at once.
  const fenko::login_utils::RecordScan scan = fenko::login_utils::scan_utmp_records(
      fd.get(), count, [](const fenko::login_utils::UtmpRecord&) { return true; });
  std::uint64_t left = args.num.value_or(UINT64_MAX);
  if (left != 0) {
    fenko::login_utils::read_utmp_records_backward(
        fd.get(), scan.readable, [&](const fenko::login_utils::UtmpRecord& r) {
          if (r.type != kLogin && r.type != kEnded) return true;
          if (!fenko::login_utils::user_wanted(args.users, fenko::login_utils::bytes_to_string(r.user)))
            return true;
          // Any 32-bit time has a calendar date.
          const std::string when = fenko::format_time(*fenko::utc_time(r.seconds), "%a %b %e %H:%M");
          fenko::out("{}{} - {}\n", fenko::login_utils::login_row_start(r), when,
                     r.type == kLogin ? "still logged in" : "gone");
          return --left != 0;
        });
  }
  const std::int64_t start = scan.trailer ? scan.trailer->seconds : fenko::wall_clock_now().seconds;
  fenko::out("\nwtmp begins {}\n", *fenko::format_local_time(start, "%a %b %e %H:%M:%S %Y"));
}
