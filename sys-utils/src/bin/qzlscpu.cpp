// lscpu: a fixed summary of the machine's processors from /proc/cpuinfo, the
// architecture file and cpu0's topology lists. Nothing is reported: what
// cannot be read falls back to a default.
#include <fcntl.h>

#include <cstdint>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/cpuinfo.hpp"

namespace {

// Reads /proc/cpuinfo once, then prints one property per line in a fixed order. The processor
// count from that read is used twice: it is printed near the top, and it is combined at the end
// with two figures taken from cpu0 to give the socket count.
struct Args {
  bool json = false;
  bool extended = false;
};

// A failed open yields a value-initialised CpuInfo, so main goes on and prints that type's initial
// values.
fenko::sys_utils::cpu::CpuInfo read_proc_cpuinfo() {
  auto fd = fenko::open_file("/proc/cpuinfo", O_RDONLY);
  if (!fd) return {};
  return fenko::sys_utils::cpu::read_cpuinfo(fd->get());
}

// An unreadable attribute and an empty one both come back as "", so a caller tests for emptiness
// alone and cannot tell them apart.
std::string read_sysfs(const std::string& path) {
  return fenko::read_attribute(path).value_or("");
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("lscpu", "Display information about the CPU architecture")
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON output"})
      .flag(args.extended, {.id = "extended", .short_name = 'e', .help = "Extended output"})
      .parse(argc, argv);

  const fenko::sys_utils::cpu::CpuInfo info = read_proc_cpuinfo();
  std::string arch = read_sysfs("/proc/sys/kernel/arch");
  if (arch.empty()) arch = "x86_64";
  fenko::out("Architecture:        {}\n", arch);
  fenko::out("CPU(s):              {}\n", info.count);
  fenko::out("Vendor ID:           {}\n", info.vendor);
  fenko::out("Model name:          {}\n", info.model);
  fenko::out("CPU MHz:             {}\n", info.mhz);

  const std::string topology = "/sys/devices/system/cpu/cpu0/topology/";
  const std::uint64_t threads =
      fenko::sys_utils::cpu::thread_siblings(read_sysfs(topology + "thread_siblings_list"));
  const std::uint32_t cores =
      fenko::sys_utils::cpu::core_siblings(read_sysfs(topology + "core_siblings_list"));
  fenko::out("Thread(s) per core:  {}\n", threads);
  fenko::out("Core(s) per socket:  {}\n", cores);
  // The result is derived from the total and the two cpu0 figures just printed; no other
  // processor's topology is looked at.
  fenko::out("Socket(s):           {}\n", fenko::sys_utils::cpu::socket_count(info.count, cores, threads));
  return 0;
}
