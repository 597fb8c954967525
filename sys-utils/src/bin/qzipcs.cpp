// ipcs: the System V IPC objects from the kernel's tables under /proc/sysvipc,
// the IPC limits from /proc/sys/kernel, or a count of the objects. Only reads
// files; whatever cannot be read shows as an empty list or "unknown".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "sys-utils/sysvipc.hpp"

namespace {

namespace ipc = fenko::sysvipc;

struct Args {
  bool all = false;
  bool shmems = false;
  bool semaphores = false;
  bool queues = false;
  bool human = false;
  bool limits = false;
  bool summary = false;
};

// One row of left-aligned columns, each padded to its width (the last one
// too) and separated by one blank.
struct Column {
  std::string_view text;
  std::size_t width;
};
void write_row(std::initializer_list<Column> columns) {
  std::string row;
  for (const Column& c : columns) {
    if (!row.empty()) row += ' ';
    row += fenko::pad_right(c.text, c.width);
  }
  row += '\n';
  fenko::out_str(row);
}

// A size field as it stands, or with "-H" its short text when it is a number.
std::string size_text(std::string_view field, bool human) {
  if (human)
    if (const auto bytes = fenko::parse_u64(field)) return ipc::human_size(*bytes);
  return std::string(field);
}

void list_shared_memory(bool human) {
  fenko::out_str("\n------ Shared Memory Segments --------\n");
  write_row({{"key", 12}, {"shmid", 10}, {"owner", 10}, {"size", 12}, {"nattch", 8}});
  for (const std::string& line : ipc::read_shm_info()) {
    const auto f = fenko::split_white(line);
    if (f.size() < 7) continue;
    // A line of seven fields has no uid: its perms stand in for the owner.
    const std::string_view owner = f.size() == 7 ? f[ipc::shm::kPerms] : f[ipc::shm::kUid];
    const std::string size = size_text(f[ipc::shm::kSize], human);
    write_row({{f[ipc::shm::kKey], 12},
               {f[ipc::shm::kId], 10},
               {owner, 10},
               {size, 12},
               {f[ipc::shm::kNattch], 8}});
  }
}

void list_semaphores() {
  fenko::out_str("\n------ Semaphore Arrays --------\n");
  write_row({{"key", 12}, {"semid", 10}, {"owner", 10}, {"nsems", 8}});
  for (const std::string& line : ipc::read_sem_info()) {
    const auto f = fenko::split_white(line);
    if (f.size() < 5) continue;
    write_row(
        {{f[ipc::sem::kKey], 12}, {f[ipc::sem::kId], 10}, {f[ipc::sem::kUid], 10}, {f[ipc::sem::kNsems], 8}});
  }
}

void list_message_queues(bool human) {
  fenko::out_str("\n------ Message Queues --------\n");
  write_row({{"key", 12}, {"msqid", 10}, {"owner", 10}, {"used-bytes", 12}, {"messages", 8}});
  for (const std::string& line : ipc::read_msg_info()) {
    const auto f = fenko::split_white(line);
    if (f.size() < 8) continue;
    const std::string used = size_text(f[ipc::msg::kCbytes], human);
    write_row({{f[ipc::msg::kKey], 12},
               {f[ipc::msg::kId], 10},
               {f[ipc::msg::kUid], 10},
               {used, 12},
               {f[ipc::msg::kQnum], 8}});
  }
}

// A limit file's trimmed text, or "unknown".
std::string read_limit(std::string_view name) {
  return fenko::read_attribute("/proc/sys/kernel/" + std::string(name)).value_or("unknown");
}

void print_limits() {
  fenko::out_str("\n------ Shared Memory Limits --------\n");
  fenko::out("max number of segments = {}\n", read_limit("shmmni"));
  const std::string shmmax = read_limit("shmmax");
  const auto bytes = fenko::parse_u64(shmmax);
  fenko::out("max seg size (kbytes)  = {}\n", bytes ? std::to_string(*bytes / 1024) : shmmax);
  fenko::out("max total shared memory (pages) = {}\n", read_limit("shmall"));

  fenko::out_str("\n------ Semaphore Limits --------\n");
  const std::string sem = read_limit("sem");
  // Per array, system wide, per semop call, number of arrays.
  if (const auto f = fenko::split_white(sem); f.size() >= 4) {
    fenko::out("max number of arrays = {}\n", f[3]);
    fenko::out("max semaphores per array = {}\n", f[0]);
    fenko::out("max semaphores system wide = {}\n", f[1]);
    fenko::out("max ops per semop call = {}\n", f[2]);
  }

  fenko::out_str("\n------ Message Queue Limits --------\n");
  fenko::out("max queues system wide = {}\n", read_limit("msgmni"));
  fenko::out("max size of message (bytes) = {}\n", read_limit("msgmax"));
  fenko::out("default max size of queue (bytes) = {}\n", read_limit("msgmnb"));
}

void print_summary() {
  const std::size_t segments = ipc::read_shm_info().size();
  const std::size_t arrays = ipc::read_sem_info().size();
  const std::size_t queues = ipc::read_msg_info().size();
  fenko::out("\n------ Messages: Status --------\nqueues: {}\n", queues);
  fenko::out("\n------ Shared Memory: Status --------\nsegments: {}\n", segments);
  fenko::out("\n------ Semaphore: Status --------\narrays: {}\n", arrays);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("ipcs", "Show information on IPC facilities")
      .flag(args.all, {.id = "all",
                       .short_name = 'a',
                       .help = "Show all information (shared memory + semaphores + message queues)"})
      .flag(args.shmems, {.id = "shmems", .short_name = 'm', .help = "Show shared memory segments"})
      .flag(args.semaphores, {.id = "semaphores", .short_name = 's', .help = "Show semaphore arrays"})
      .flag(args.queues, {.id = "queues", .short_name = 'q', .help = "Show message queues"})
      .flag(args.human, {.id = "human", .short_name = 'H', .help = "Show human-readable sizes"})
      .flag(args.limits, {.id = "limits", .short_name = 'l', .help = "Show limits"})
      .flag(args.summary, {.id = "summary", .short_name = 'u', .help = "Show summary"})
      .parse(argc, argv);

  if (args.limits) {
    print_limits();
    return 0;
  }
  if (args.summary) {
    print_summary();
    return 0;
  }
  const bool every = args.all || !(args.shmems || args.semaphores || args.queues);
  if (every || args.shmems) list_shared_memory(args.human);
  if (every || args.semaphores) list_semaphores();
  if (every || args.queues) list_message_queues(args.human);
  return 0;
}
