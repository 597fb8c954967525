// mountpoint: whether a path is the root of a mounted filesystem, from the
// device and inode numbers of the path and of its parent. No kernel table is
// read.
#include <sys/stat.h>

#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/mountpoint_parent.hpp"

namespace {

struct Args {
  bool quiet = false;
  bool devno = false;
  bool xdevno = false;
  std::string path;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("mountpoint", "See if a directory or file is a mountpoint")
      .flag(args.quiet, {.id = "quiet", .short_name = 'q', .help = "Be quiet - do not print anything"})
      .flag(args.devno, {.id = "devno",
                         .short_name = 'd',
                         .long_name = "fs-devno",
                         .help = "Check if a device is a block device"})
      .flag(args.xdevno, {.id = "xdevno",
                          .short_name = 'x',
                          .long_name = "devno",
                          .help = "Print the major:minor pair of the filesystem"})
      .operand(args.path, {.id = "path", .help = "The path to check", .required = true})
      .parse(argc, argv);
  // The answer is the exit status: a reader that has gone must not turn it into 0.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  const struct stat self = fenko::or_fail(fenko::file_status(args.path), "{}", args.path);
  const struct stat parent =
      fenko::or_fail(fenko::file_status(fenko::sys_utils::parent_path(args.path)), "{}", args.path);
  const bool mount_point = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
  if (!args.quiet) fenko::out("{} {}\n", args.path, mount_point ? "is a mountpoint" : "is not a mountpoint");
  return mount_point ? 0 : 1;
}
