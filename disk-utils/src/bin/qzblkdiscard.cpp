// blkdiscard: discards, securely discards or zero-fills a byte range of a block
// device with one request, or only announces what it would do.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {
constexpr std::string_view kCommand = "blkdiscard";
constexpr std::uint64_t kSectorSize = 512;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

static_assert(BLKDISCARD == 0x1277);
static_assert(BLKSECDISCARD == 0x127d);
static_assert(BLKZEROOUT == 0x127f);

struct Args {
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;
  bool secure = false;
  bool zeroout = false;
  bool no_act = false;
  bool verbose = false;
  std::string device;
};

// The request a run sends, with the verb of its messages and the name its
// failure message gives.
struct Request {
  unsigned long number;
  std::string_view name;
  std::string_view verb;
};

Request choose_request(const Args& args) {
  if (args.zeroout) return {BLKZEROOUT, "BLKZEROOUT", "zeroing"};
  if (args.secure) return {BLKSECDISCARD, "BLKSECDISCARD", "secure discarding"};
  return {BLKDISCARD, "BLKDISCARD", "discarding"};
}

std::uint64_t round_down(std::uint64_t value) {
  return value & ~(kSectorSize - 1);
}

// LENGTH rounded up to whole sectors; no value when no multiple of 512 fits
// in 64 bits.
std::optional<std::uint64_t> round_up(std::uint64_t value) {
  if (value > kMax - (kSectorSize - 1)) return std::nullopt;
  return round_down(value + (kSectorSize - 1));
}

// The whole device's size in bytes from /sys/class/block/{name}/size; 0 when
// the count has no value; no value when the byte count does not fit in 64 bits.
std::optional<std::uint64_t> whole_device_length(const std::string& device) {
  auto sectors = fenko::class_block_sector_count(device);
  if (!sectors) return 0;
  if (*sectors > kMax / kSectorSize) return std::nullopt;
  return *sectors * kSectorSize;
}

// The range's end must lie within 64 bits: a wrapped range would name other
// bytes than the ones asked for.
[[noreturn]] void range_too_large(const std::string& device) {
  fenko::fail("{}: range too large", device);
}

bool range_fits(std::uint64_t start, const std::optional<std::uint64_t>& length) {
  return length && *length <= kMax - start;
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Discard sectors on a device")
      .value(args.offset,
             {.id = "offset", .short_name = 'o', .help = "Byte offset into the device", .default_text = "0"})
      .value(args.length, {.id = "length", .short_name = 'l', .help = "Number of bytes to discard"})
      .flag(args.secure, {.id = "secure", .short_name = 's', .help = "Perform a secure discard"})
      .flag(args.zeroout, {.id = "zeroout", .short_name = 'z', .help = "Zero-fill the block range"})
      .flag(
          args.no_act,
          {.id = "no_act", .short_name = 'n', .help = "Don't actually discard; just print what would happen"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .operand(args.device, {.id = "device", .help = "Block device", .required = true})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  const std::string& device = args.device;

  std::uint64_t start = round_down(args.offset);
  std::optional<std::uint64_t> length;
  std::string length_text = "full device";
  if (args.length) {
    length = round_up(*args.length);
    if (!range_fits(start, length)) range_too_large(device);
    length_text = std::to_string(*length);
  }
  const Request request = choose_request(args);

  if (args.no_act) {
    fenko::out("{}: {}: would {} {} bytes from offset {}\n", kCommand, device, request.verb, length_text,
               start);
    return 0;
  }

  if (args.verbose)
    fenko::out("{}: {}: {} {} bytes from offset {}\n", kCommand, device, request.verb, length_text, start);
  auto fd = fenko::or_fail(fenko::open_file(device, O_WRONLY), "{}", device);

  if (!length) {
    length = whole_device_length(device);
    if (!range_fits(start, length)) range_too_large(device);
  }
  std::uint64_t range[2] = {start, *length};
  if (::ioctl(fd.get(), request.number, range) != 0)
    fenko::fail("{}: {} ioctl failed: {}", device, request.name, fenko::Error::last_os());

  if (args.verbose) fenko::out("{}: {}: {} complete\n", kCommand, device, request.verb);
  return 0;
}
