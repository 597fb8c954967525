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

namespace ipc = fenko::sys_utils::sysvipc;

// `limits` and `summary` each replace the listings, `all` overrides the three selection flags, and
// `human` matters only to the segment and queue listings.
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
  // Only a view: the text behind it must live until write_row returns. The callers pass literals,
  // views into the current table line and a local size string.
  std::string_view text;
  std::size_t width;
};
void write_row(std::initializer_list<Column> columns) {
  std::string row;
  for (const Column& c : columns) {
    // The separator depends on the row being non-empty, so the first column needs a width above 0.
    // With widths 12, 10, 10 the third column starts at offset 24 (12 + 1 + 10 + 1).
    if (!row.empty()) row += ' ';
    row += fenko::pad_right(c.text, c.width);
  }
  row += '\n';
  fenko::out_str(row);
}

// The title and column names go out before the table is read, so an unreadable table still shows
// them, with no rows below.
void list_shared_memory(bool human) {
  fenko::out_str("\n------ Shared Memory Segments --------\n");
  write_row({{"key", 12}, {"shmid", 10}, {"owner", 10}, {"size", 12}, {"nattch", 8}});
  for (const std::string& line : ipc::read_shm_info()) {
    // The fields of `row` are views into `line`, so they may not be kept past this turn of the
    // loop.
    const auto row = ipc::ipcs_segment(line);
    if (!row) continue;
    // With `human` a size of 1536 becomes "1.5K"; without it the field is shown as the kernel
    // wrote it.
    const std::string size = ipc::size_field(row->size, human);
    write_row({{row->key, 12}, {row->id, 10}, {row->owner, 10}, {size, 12}, {row->nattch, 8}});
  }
}

// Takes no `human` flag because its only quantity, nsems, is a count and not a size in bytes.
void list_semaphores() {
  fenko::out_str("\n------ Semaphore Arrays --------\n");
  write_row({{"key", 12}, {"semid", 10}, {"owner", 10}, {"nsems", 8}});
  for (const std::string& line : ipc::read_sem_info()) {
    if (const auto row = ipc::ipcs_array(line))
      write_row({{row->key, 12}, {row->id, 10}, {row->owner, 10}, {row->nsems, 8}});
  }
}

void list_message_queues(bool human) {
  fenko::out_str("\n------ Message Queues --------\n");
  write_row({{"key", 12}, {"msqid", 10}, {"owner", 10}, {"used-bytes", 12}, {"messages", 8}});
  for (const std::string& line : ipc::read_msg_info()) {
    // The owner is the uid at position 7, which is why a line with fewer than eight fields gives
    // no row and is passed over.
    const auto row = ipc::ipcs_queue(line);
    if (!row) continue;
    const std::string used = ipc::size_field(row->used_bytes, human);
    write_row({{row->key, 12}, {row->id, 10}, {row->owner, 10}, {used, 12}, {row->messages, 8}});
  }
}

// A limit file's trimmed text, or "unknown".
std::string read_limit(std::string_view name) {
  // The word "unknown" goes through the later parsing unharmed: shmmax_kbytes returns it as it
  // stands, and semaphore_limits finds one word instead of four and gives no value.
  return fenko::read_attribute("/proc/sys/kernel/" + std::string(name)).value_or("unknown");
}

void print_limits() {
  fenko::out_str("\n------ Shared Memory Limits --------\n");
  fenko::out("max number of segments = {}\n", read_limit("shmmni"));
  // The file holds bytes, so 67108864 is shown as 65536.
  fenko::out("max seg size (kbytes)  = {}\n", ipc::shmmax_kbytes(read_limit("shmmax")));
  fenko::out("max total shared memory (pages) = {}\n", read_limit("shmall"));

  fenko::out_str("\n------ Semaphore Limits --------\n");
  // Kept in a named string because the fields of `limits` are views into it; passing the temporary
  // straight to semaphore_limits would leave them dangling.
  const std::string sem = read_limit("sem");
  // With fewer than four words only the section title is shown. The lines are not in the file's
  // order: "250 32000 32 128" prints 128 arrays, 250 per array, 32000 system wide and 32 per call.
  if (const auto limits = ipc::semaphore_limits(sem)) {
    fenko::out("max number of arrays = {}\n", limits->arrays);
    fenko::out("max semaphores per array = {}\n", limits->per_array);
    fenko::out("max semaphores system wide = {}\n", limits->system_wide);
    fenko::out("max ops per semop call = {}\n", limits->per_call);
  }

  fenko::out_str("\n------ Message Queue Limits --------\n");
  fenko::out("max queues system wide = {}\n", read_limit("msgmni"));
  fenko::out("max size of message (bytes) = {}\n", read_limit("msgmax"));
  fenko::out("default max size of queue (bytes) = {}\n", read_limit("msgmnb"));
}

// Counts table lines without parsing them, so a line too short for the listings is still counted:
// three data lines, one of them short, give 3 here but two rows there.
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

  // Tested first, so limits win over the summary when both are asked for, and the selection flags
  // are ignored in either case.
  if (args.limits) {
    print_limits();
    return 0;
  }
  if (args.summary) {
    print_summary();
    return 0;
  }
  // Naming no kind means all three. With only `shmems` and `queues` set this is false and the
  // semaphores are left out; adding `all` brings them back, and each list is still printed once.
  const bool every = args.all || !(args.shmems || args.semaphores || args.queues);
  // The lists come in this fixed order, whatever the order of the options.
  if (every || args.shmems) list_shared_memory(args.human);
  if (every || args.semaphores) list_semaphores();
  if (every || args.queues) list_message_queues(args.human);
  return 0;
}
