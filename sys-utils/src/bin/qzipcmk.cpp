// ipcmk: makes System V IPC objects with private keys (a shared memory
// segment, a semaphore array, a message queue, in that order) and prints the
// id of each. Objects made before a later failure stay.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/sysvipc.hpp"

namespace {

struct Args {
  std::optional<std::uint64_t> shmem;
  std::optional<std::uint32_t> semaphore;
  bool queue = false;
  std::string mode;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  // An id that cannot be written does not stop the objects after it.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser("ipcmk", "Create various IPC resources")
      .value(args.shmem,
             {.id = "shmem", .short_name = 'M', .help = "Create shared memory segment of given size (bytes)"})
      .value(args.semaphore, {.id = "semaphore",
                              .short_name = 'S',
                              .help = "Create semaphore array with given number of elements"})
      .flag(args.queue, {.id = "queue", .short_name = 'Q', .help = "Create message queue"})
      .value(args.mode, {.id = "mode",
                         .short_name = 'p',
                         .help = "Permissions (octal, default 0644)",
                         .default_text = "0644"})
      .parse(argc, argv);

  if (!args.shmem && !args.semaphore && !args.queue)
    fenko::fail("no resource type specified (use -M, -S, or -Q)");
  const auto mode = fenko::sys_utils::sysvipc::parse_mode(args.mode);
  if (!mode) fenko::fail("invalid mode '{}'", args.mode);
  const int flags = static_cast<int>(*mode & 0777) | IPC_CREAT;

  if (args.shmem) {
    const int id = ::shmget(IPC_PRIVATE, *args.shmem, flags);
    if (id < 0) fenko::fail("cannot create shared memory: {}", fenko::Error::last_os());
    fenko::out("Shared memory id: {}\n", id);
  }
  if (args.semaphore) {
    if (*args.semaphore == 0) fenko::fail("number of semaphore elements must be > 0");
    const int id = ::semget(IPC_PRIVATE, static_cast<int>(*args.semaphore), flags);
    if (id < 0) fenko::fail("cannot create semaphore: {}", fenko::Error::last_os());
    fenko::out("Semaphore id: {}\n", id);
  }
  if (args.queue) {
    const int id = ::msgget(IPC_PRIVATE, flags);
    if (id < 0) fenko::fail("cannot create message queue: {}", fenko::Error::last_os());
    fenko::out("Message queue id: {}\n", id);
  }
  return 0;
}
