// lastb: the failed-login records of a record file, newest first, and the
// time of the oldest of them.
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

constexpr std::string_view kCommand = "lastb";

struct Args {
  std::optional<std::uint64_t> num;
  std::optional<std::string> file;
  bool ip = false;
  std::vector<std::string> users;
};

// Local date and time without seconds or year; any 32-bit time has one.
std::string format_time(std::int32_t seconds) {
  return *fenko::format_local_time(seconds, "%a %b %e %H:%M");
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Show listing of bad login attempts")
      .value(args.num, {.id = "num", .short_name = 'n', .help = "Number of lines to show"})
      .value(args.file,
             {.id = "file", .short_name = 'f', .help = "Use specific file instead of /var/log/btmp"})
      .flag(args.ip, {.id = "ip", .short_name = 'i', .help = "Show IP addresses as well as host names"})
      .operands(args.users, {.id = "users", .help = "Usernames to filter"})
      .parse(argc, argv);
  const std::string path = args.file.value_or("/var/log/btmp");

  fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(path, O_RDONLY), "{}", path);
  const std::uint64_t count = fenko::login_utils::utmp_record_count(fd.get());
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) fenko::fail("{}: {}", path, fenko::Error::last_os());
  if (count == 0) return 0;

  // Two passes, so that no record is held: the first finds the records that
  // can be read and the first qualifying one, whose time the trailer gives;
  // the second goes from the newest of them back and writes each row at once.
  const auto qualifies = [](const fenko::login_utils::UtmpRecord& r) {
    return r.type != 0 && !fenko::login_utils::bytes_to_string(r.user).empty();
  };
  const fenko::login_utils::RecordScan scan =
      fenko::login_utils::scan_utmp_records(fd.get(), count, qualifies);
  std::uint64_t left = args.num.value_or(UINT64_MAX);
  if (scan.trailer && left != 0) {
    fenko::login_utils::read_utmp_records_backward(
        fd.get(), scan.readable, [&](const fenko::login_utils::UtmpRecord& r) {
          if (!qualifies(r) ||
              !fenko::login_utils::user_wanted(args.users, fenko::login_utils::bytes_to_string(r.user)))
            return true;
          fenko::out("{}{}\n", fenko::login_utils::login_row_start(r), format_time(r.seconds));
          return --left != 0;
        });
  }
  fd = fenko::UniqueFd();
  if (scan.trailer) fenko::out("\nbtmp begins {}\n", format_time(scan.trailer->seconds));
}
