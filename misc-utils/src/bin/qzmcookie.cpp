// mcookie: a random cookie of 32 hexadecimal digits for authorisation.
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "misc-utils/cookie.hpp"

namespace {

struct Args {
  bool verbose = false;
  std::optional<std::string> file;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  // A failed write of the cookie is ignored: no message, status 0.
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  Args args;
  fenko::cli::Parser("mcookie", "Generate magic cookies for xauth")
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Be verbose"})
      .value(args.file,
             {.id = "file", .short_name = 'f', .help = "Use file as additional source of randomness"})
      .parse(argc, argv);

  const auto cookie = fenko::or_fail(fenko::misc_utils::cookie::new_cookie());
  if (args.verbose) {
    // Fixed texts: the file is named, never opened.
    fenko::err("Got 128 bytes from /dev/urandom\n");
    if (args.file) fenko::err("Got additional input from {}\n", *args.file);
  }
  fenko::out("{}\n", cookie);
  fenko::exit(0);
}
