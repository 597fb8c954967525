// utmpdump: every record of a login record file as one line of bracketed
// fields, in file order.
#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "login-utils/login_records.hpp"

namespace {

constexpr std::string_view kCommand = "utmpdump";

struct Args {
  bool reverse = false;
  std::optional<std::string> file;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Dump UTMP and WTMP files")
      .flag(args.reverse,
            {.id = "reverse", .short_name = 'r', .help = "Reverse: write back from text to binary"})
      .operand(args.file, {.id = "file", .help = "File to dump"})
      .parse(argc, argv);
  if (args.reverse) fenko::fail("reverse mode not implemented");
  const std::string path = args.file.value_or("/var/run/utmp");

  const fenko::UniqueFd fd = fenko::or_fail(fenko::open_file(path, O_RDONLY), "{}", path);
  // No count in advance: a file that grows while it is read is read to its
  // new end.
  fenko::login_utils::read_utmp_records(fd.get(), UINT64_MAX, [](const fenko::login_utils::UtmpRecord& r) {
    fenko::out("[{}] [{}] [{}] [{}] [{}] [{}]\n", r.type, r.pid, fenko::login_utils::dump_field_text(r.line),
               fenko::login_utils::dump_field_text(r.user), fenko::login_utils::dump_field_text(r.host),
               r.seconds);
  });
}
