// uuidgen: one new UUID, random (version 4) by default or time-based
// (version 1) with "-t".
#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/uuid.hpp"

namespace {

struct Args {
  bool random = false;
  bool time = false;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("uuidgen", "Create a new UUID value")
      .flag(args.random, {.id = "random", .short_name = 'r', .help = "Generate random UUID (v4)"})
      .flag(args.time, {.id = "time", .short_name = 't', .help = "Generate time-based UUID (v1)"})
      .parse(argc, argv);

  // "-r" changes nothing: a random UUID is the default.
  const auto uuid = fenko::or_fail(args.time ? fenko::new_uuid_v1() : fenko::new_uuid_v4());
  fenko::out("{}\n", uuid.text());
  fenko::exit(0);
}
