// findfs: the device that carries a filesystem label or UUID, found through the
// device manager's links under /dev/disk/by-label and /dev/disk/by-uuid.
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "misc-utils/device_tag.hpp"

namespace {

constexpr std::string_view kCommand = "findfs";

struct Args {
  std::string spec;
};

// The canonical path of the device that the operand names, or no value.
std::optional<std::string> resolve(std::string_view given) {
  const auto link = fenko::misc_utils::tags::tag_link(given);
  if (!link) return std::nullopt;
  return fenko::misc_utils::tags::resolve_link(*link);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Find a filesystem by label or UUID")
      .operand(args.spec, {.id = "spec", .help = "LABEL=<label> or UUID=<uuid>", .required = true})
      .parse(argc, argv);

  const auto device = resolve(args.spec);
  if (!device) fenko::fail("unable to resolve '{}'", args.spec);
  fenko::out("{}\n", *device);
  return 0;
}
