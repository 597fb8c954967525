// findfs: the device that carries a filesystem label or UUID, found through the
// device manager's links under /dev/disk/by-label and /dev/disk/by-uuid.
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

constexpr std::string_view kCommand = "findfs";

struct Args {
  std::string spec;
};

// The link directory of a key, compared exactly.
std::optional<std::string_view> link_directory(std::string_view key) {
  if (key == "LABEL") return "/dev/disk/by-label";
  if (key == "UUID") return "/dev/disk/by-uuid";
  return std::nullopt;
}

// The canonical path of the device that the operand names, or no value.
std::optional<std::string> resolve(std::string_view given) {
  const auto eq = given.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto dir = link_directory(fenko::trim(given.substr(0, eq)));
  if (!dir) return std::nullopt;
  const std::string_view value = fenko::trim(given.substr(eq + 1));
  // A link name never holds "/", and ".." would leave the link directory:
  // such a value names no link.
  if (value.find('/') != std::string_view::npos || value == "..") return std::nullopt;
  const std::string link = std::string(*dir) + "/" + std::string(value);
  if (!fenko::file_status(link)) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(link.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return fenko::utf8_lossy(real.get());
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
