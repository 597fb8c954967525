// uuidparse: a table of the given UUIDs with their variant and type names.
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/uuid.hpp"

namespace {

struct Args {
  std::vector<std::string> uuids;
};

// The variant is named from the enumeration value alone.
std::string_view variant_name(fenko::UuidVariant variant) {
  switch (variant) {
    case fenko::UuidVariant::ncs:
      return "NCS";
    case fenko::UuidVariant::rfc4122:
      return "RFC4122";
    case fenko::UuidVariant::microsoft:
      return "Microsoft";
    case fenko::UuidVariant::future:
      return "Future";
  }
  // Reached only by a value outside the four enumerators, which gets the same text as the future
  // variant.
  return "Future";
}

// The version number alone picks the name, except for version 0, where is_nil() separates the nil
// UUID from others with that number.
std::string_view type_name(const fenko::Uuid& uuid) {
  switch (uuid.version()) {
    case 0:
      return uuid.is_nil() ? "Nil" : "unknown";
    case 1:
      return "Mac";
    case 2:
      return "Dce";
    case 3:
      return "Md5";
    case 4:
      return "Random";
    case 5:
      return "Sha1";
    case 6:
      return "SortMac";
    case 7:
      return "SortRand";
    case 8:
      return "Custom";
    case 15:
      return "Max";
    default:
      return "unknown";
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("uuidparse", "Parse and display UUID strings")
      .operands(args.uuids, {.id = "uuids", .help = "UUIDs to parse"})
      .parse(argc, argv);

  // The heading is padded to the same widths as the rows below, 36, 7 and 7, so both must change
  // together; 36 is the length of a UUID in its usual hyphenated text.
  fenko::out("{}  {}  {}  TIME\n", fenko::pad_right("UUID", 36), fenko::pad_left("VARIANT", 7),
             fenko::pad_left("TYPE", 7));
  for (const auto& text : args.uuids) {
    const auto uuid = fenko::parse_uuid(text);
    // Text that does not parse costs only its own row: the rest are still shown, and the status
    // passed at the end stays 0.
    if (!uuid) {
      fenko::warn("invalid UUID: {}", text);
      continue;
    }
    // The row shows the parsed UUID's own text, not the argument as typed, and the TIME column is
    // a fixed "n/a" even for time-based versions.
    fenko::out("{}  {}  {}  n/a\n", fenko::pad_right(uuid->text(), 36),
               fenko::pad_left(variant_name(uuid->variant()), 7), fenko::pad_left(type_name(*uuid), 7));
  }
  fenko::exit(0);
}
