// lsmem: the total memory as one online range from address 0, the memory
// block size and the total online memory.
#include <fcntl.h>

#include <cstdint>
#include <string>

#include "common/format_size.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "sys-utils/meminfo.hpp"

namespace {

// Gathers two numbers, the block size and the total memory, and prints them as a one-row table
// followed by two summary lines. Neither reader reports a failure: each returns a substitute value
// and the output keeps its shape.
struct Args {
  bool all = false;
  bool json = false;
};

// 0x8000000 is 134217728 bytes, or 128 MiB.
constexpr std::uint64_t kDefaultBlockSize = 0x8000000;

std::uint64_t read_block_size() {
  const auto text = fenko::read_attribute("/sys/devices/system/memory/block_size_bytes");
  if (!text) return kDefaultBlockSize;
  // Text that does not parse gets the same default as a file that cannot be read.
  return fenko::sys_utils::memory::parse_block_size(*text).value_or(kDefaultBlockSize);
}

std::uint64_t read_total_bytes() {
  auto fd = fenko::open_file("/proc/meminfo", O_RDONLY);
  const std::uint64_t kib = fd ? fenko::sys_utils::memory::read_mem_total(fd->get()) : 0;
  // /proc/meminfo counts in KiB: 16384 there becomes 16777216 bytes. A failed open gives 0.
  return kib * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("lsmem", "List the ranges of available memory")
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "All info"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON"})
      .parse(argc, argv);

  const std::uint64_t block_size = read_block_size();
  fenko::out("{} {} {}\n", fenko::pad_right("RANGE", 20), fenko::pad_left("SIZE", 12),
             fenko::pad_left("STATE", 8));
  const std::uint64_t total = read_total_bytes();
  // The end shown is the total itself: 16777216 bytes print as
  // 0x0000000000000000-0x0000000001000000.
  const std::string range = fmt::format("0x{:016x}-0x{:016x}", 0, total);
  const std::string size = fenko::format_size(total);
  fenko::out("{} {} {}\n", fenko::pad_right(range, 20), fenko::pad_left(size, 12),
             fenko::pad_left("online", 8));
  fenko::out("\n");
  fenko::out("Memory block size:   {}\n", fenko::format_size(block_size));
  fenko::out("Total online memory: {}\n", size);
  return 0;
}
