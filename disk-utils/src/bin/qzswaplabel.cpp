// swaplabel: shows or rewrites the label and UUID of a swap area header.
#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "disk-utils/swap_header.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/unicode.hpp"
#include "fenko/uuid.hpp"

namespace {
constexpr std::string_view kCommand = "swaplabel";

struct Args {
  std::optional<std::string> label;
  std::optional<std::string> uuid;
  std::string device;
};

// The bytes as UTF-8 (invalid sequences replaced) between double quotes, with
// quotes, backslashes and control characters escaped, and every character
// that is not printable or that extends the one before it written as \u{hex}.
std::string quoted_escaped(std::string_view bytes) {
  std::string out = "\"";
  for (char32_t c : fenko::utf8_decode(fenko::utf8_lossy(bytes))) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\0':
        out += "\\0";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      default:
        if (!fenko::is_printable(c) || fenko::is_grapheme_extend(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          fenko::utf8_append(out, c);
        }
    }
  }
  out += '"';
  return out;
}

// Writes the new label, then the new UUID, each when given.
fenko::Result<void> change_header(int fd, const Args& args, const std::optional<fenko::Uuid>& new_uuid) {
  if (args.label) {
    FENKO_TRY(fenko::disk_utils::swap::write_label(fd, fenko::disk_utils::swap::label_field(*args.label)));
    fenko::warn("label set to '{}'", *args.label);
  }
  if (new_uuid) FENKO_TRY(fenko::disk_utils::swap::write_uuid(fd, *new_uuid));
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Print or change the label or UUID of a swap area")
      .value(args.label, {.id = "label", .short_name = 'L', .help = "Set label"})
      .value(args.uuid, {.id = "uuid", .short_name = 'U', .help = "Set UUID"})
      .operand(args.device, {.id = "device", .help = "Device", .required = true})
      .parse(argc, argv);

  // A new UUID is checked before the device is touched, so "-L" and "-U"
  // together are applied both or not at all.
  std::optional<fenko::Uuid> new_uuid;
  if (args.uuid) {
    new_uuid = fenko::parse_uuid(*args.uuid);
    if (!new_uuid) fenko::fail("{}: invalid UUID", *args.uuid);
  }
  const bool change = args.label || args.uuid;
  // A change must not be cut short by a closed standard output.
  if (change) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  auto fd = fenko::or_fail(fenko::open_file(args.device, change ? O_RDWR : O_RDONLY), "{}", args.device);

  auto block = fenko::disk_utils::swap::read_header_block(fd.get());
  if (!block) fenko::fail("{}: not a swap device", args.device);
  if (!block->has_signature()) {
    fenko::warn("{}: does not appear to be a swap area (magic: {})", args.device,
                quoted_escaped(block->magic()));
    // Whatever lies there belongs to some other format: leave it alone.
    if (change) fenko::fail("{}: not a swap device", args.device);
  }

  if (!change) {
    // The label comes from the medium: control characters are not sent to the terminal.
    fenko::out("LABEL: {}\n", fenko::mask_controls(fenko::utf8_lossy(block->label())));
    fenko::out("UUID:  {}\n", block->uuid().text());
    return 0;
  }
  fenko::or_fail(change_header(fd.get(), args, new_uuid), "{}", args.device);
  return 0;
}
