// lsipc: the shared memory segments as a small table and the kernel's own
// lines for the semaphore arrays and message queues, from /proc/sysvipc.
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "sys-utils/sysvipc.hpp"

namespace {

namespace ipc = fenko::sys_utils::sysvipc;

// Turns the section flags into a choice of up to three sections, printed in the order shared
// memory, semaphores, message queues. Shared memory lines are split into fields and laid out again
// in columns, while the other two tables go through one helper that copies their lines.
struct Args {
  bool shmems = false;
  bool semaphores = false;
  bool queues = false;
  bool json = false;
};

void show_shared_memory() {
  fenko::out_str("--- Shared Memory Segments ---\n");
  fenko::out("{} {} {} {} NATTCH\n", fenko::pad_right("KEY", 10), fenko::pad_right("SHMID", 10),
             fenko::pad_right("OWNER", 10), fenko::pad_right("SIZE", 10));
  for (const std::string& line : ipc::read_shm_info()) {
    // A line that gives no segment is skipped without a message, so one odd line does not end the
    // table.
    const auto row = ipc::lsipc_segment(line);
    if (!row) continue;
    // The widths repeat those of the header above and must change together with them; the last
    // column is left unpadded in both.
    fenko::out("{} {} {} {} {}\n", fenko::pad_right(row->key, 10), fenko::pad_right(row->id, 10),
               fenko::pad_right(row->owner, 10), fenko::pad_right(row->size, 10), row->nattch);
  }
}

// The kernel's lines of a table as they stand, without its header.
void show_lines(std::string_view title, const std::vector<std::string>& lines) {
  // The title must bring its own line end, since out_str writes the text as given.
  fenko::out_str(title);
  for (const std::string& line : lines) fenko::out("{}\n", line);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("lsipc", "Show information on IPC facilities")
      .flag(args.shmems, {.id = "shmems", .short_name = 'm', .help = "Show shared memory"})
      .flag(args.semaphores, {.id = "semaphores", .short_name = 's', .help = "Show semaphores"})
      .flag(args.queues, {.id = "queues", .short_name = 'q', .help = "Show message queues"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON"})
      .parse(argc, argv);

  // With no section flag this is true and all three sections appear; with "-q" alone it is false
  // and only the message queues do.
  const bool every = !(args.shmems || args.semaphores || args.queues);
  if (every || args.shmems) show_shared_memory();
  if (every || args.semaphores) show_lines("--- Semaphore Arrays ---\n", ipc::read_sem_info());
  if (every || args.queues) show_lines("--- Message Queues ---\n", ipc::read_msg_info());
  return 0;
}
