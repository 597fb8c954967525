// A small program for the test library's own tests: each sub-command reports
// one thing the runner controls, or makes one call the fence stops.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Turns a call's result into one line of text that a test can compare: the number itself, or "-1"
// and the symbolic name of the error, such as "-1 EPERM". The name comes from errno, so errno must
// still hold the failed call's error when this runs.
void report(long rc) {
  if (rc < 0)
    std::printf("-1 %s\n", strerrorname_np(errno));
  else
    std::printf("%ld\n", rc);
}

// Walks depth first, printing each directory before its contents, in the order readdir gives.
// `dir` is the path to open, while `prefix` is the same place relative to the root of the walk: a
// 3-byte file b in directory a prints "a/" and then "a/b (3)". Only a failure to open the top
// directory reaches the exit status, since the recursive call's result is not used.
int list_tree(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 1;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    // lstat describes a link itself, so a link to a directory is printed as a link and never
    // descended into, which also keeps link cycles from recursing.
    struct stat st;
    ::lstat(path.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      std::printf("%s%s/\n", prefix.c_str(), name.c_str());
      list_tree(path, prefix + name + "/");
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      // readlink adds no terminator, so one byte of the buffer is held back for it; a failed call
      // leaves an empty target.
      ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      target[n < 0 ? 0 : n] = '\0';
      std::printf("%s%s -> %s\n", prefix.c_str(), name.c_str(), target);
    } else {
      std::printf("%s%s (%lld)\n", prefix.c_str(), name.c_str(), static_cast<long long>(st.st_size));
    }
  }
  ::closedir(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the command is empty and matches no branch. A known name with the wrong
  // number of arguments also falls through to the last branch and its status 64.
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "args") {
    for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  } else if (cmd == "env") {
    for (char** e = environ; *e != nullptr; ++e) std::printf("%s\n", *e);
  } else if (cmd == "cat") {
    int c;
    while ((c = std::getchar()) != EOF) std::putchar(c);
  } else if (cmd == "say" && argc == 4) {  // say OUT ERR
    std::fputs(argv[2], stdout);
    // Standard output is buffered and standard error is not, so without the flush the second text
    // could arrive first when both lead to the same place.
    std::fflush(stdout);
    std::fputs(argv[3], stderr);
  } else if (cmd == "exit" && argc == 3) {
    return std::atoi(argv[2]);
  } else if (cmd == "signal" && argc == 3) {
    ::signal(std::atoi(argv[2]), SIG_DFL);
    ::raise(std::atoi(argv[2]));
  } else if (cmd == "touch" && argc == 3) {  // holds this many MiB, each page written
    // The shift turns MiB into bytes: "3" gives 3145728.
    std::size_t len = std::strtoul(argv[2], nullptr, 10) << 20;
    // The extra byte keeps the length above zero for an argument of 0, as mmap refuses an empty
    // mapping. The volatile pointer keeps the compiler from dropping writes that nothing reads
    // back.
    auto* p = static_cast<volatile char*>(
        ::mmap(nullptr, len + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // A mapping alone takes only address space; a write in each 4096-byte step makes the kernel
    // supply the memory.
    for (std::size_t i = 0; i < len; i += 4096) p[i] = 1;
  } else if (cmd == "map" && argc == 3) {  // maps this many MiB: "mapped", or the error's name
    const std::size_t len = std::strtoul(argv[2], nullptr, 10) << 20;
    // Nothing is written to these pages, so this exercises a limit on address space, not on memory
    // in use.
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::printf("%s\n", p != MAP_FAILED ? "mapped" : strerrorname_np(errno));
  } else if (cmd == "hang") {
    // pause returns after a handled signal, hence the loop; only a signal that ends the process
    // gets out of it.
    for (;;) ::pause();
  } else if (cmd == "flood" && argc == 3) {  // many bytes to both outputs, then stdin's length
    long n = std::atol(argv[2]);
    std::string chunk(4096, 'x');
    // The amount is rounded up to whole chunks: 5000 puts 8192 bytes on each output. Input is not
    // read until all of this is written, so a parent that feeds a large input before draining both
    // pipes can deadlock with it.
    for (long done = 0; done < n; done += 4096) {
      std::fwrite(chunk.data(), 1, 4096, stdout);
      std::fwrite(chunk.data(), 1, 4096, stderr);
    }
    long in = 0;
    while (std::getchar() != EOF) ++in;
    std::fprintf(stderr, "read %ld\n", in);
  } else if (cmd == "read" && argc == 3) {
    FILE* f = std::fopen(argv[2], "r");
    if (f == nullptr) {
      std::printf("%s\n", strerrorname_np(errno));
      return 1;
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) std::putchar(c);
    std::fclose(f);
  } else if (cmd == "tree" && argc == 3) {
    return list_tree(argv[2], "");
  } else if (cmd == "ids") {
    gid_t groups[64];
    // With more than 64 supplementary groups getgroups fails and the count prints as -1.
    int n = ::getgroups(64, groups);
    std::printf("uid=%u gid=%u groups=%d\n", ::getuid(), ::getgid(), n);
  } else if (cmd == "sigchld") {
    // A null new action only queries. An ignored signal stays ignored across exec while a handler
    // is reset, so at this point the answer can only be ignored or default.
    struct sigaction action{};
    ::sigaction(SIGCHLD, nullptr, &action);
    std::printf("%s\n", action.sa_handler == SIG_IGN ? "ignored" : "default");
  } else if (cmd == "fds") {
    for (int fd = 0; fd < 8; ++fd)
      std::fprintf(stderr, "%d:%s\n", fd, ::fcntl(fd, F_GETFD) < 0 ? "closed" : "open");
  } else if (cmd == "cwd") {
    char buf[4096];
    std::printf("%s\n", ::getcwd(buf, sizeof buf));
  } else if (cmd == "tty") {
    // Zeroed first, so the size prints as 0x0 when standard output is no terminal.
    winsize ws{};
    ::ioctl(1, TIOCGWINSZ, &ws);
    // /dev/tty can be opened only by a process that has a controlling terminal, which makes the
    // open itself the test.
    int ctty = ::open("/dev/tty", O_RDWR);
    std::printf("tty=%d%d%d size=%ux%u ctty=%s leader=%s\n", ::isatty(0), ::isatty(1), ::isatty(2), ws.ws_row,
                ws.ws_col, ctty >= 0 ? "yes" : "no", ::getsid(0) == ::getpid() ? "yes" : "no");
    char line[256];
    // fgets keeps the newline, so the format adds none. End of input or a hang-up prints nothing
    // and still ends with status 0.
    if (std::fgets(line, sizeof line, stdin) != nullptr) std::printf("got %s", line);
  } else if (cmd == "swapon" && argc == 3) {
    report(::syscall(SYS_swapon, argv[2], 0x8000 | 3));
  } else if (cmd == "fitrim" && argc == 3) {  // FITRIM on a descriptor of argv[2]
    int fd = ::open(argv[2], O_RDONLY);
    fstrim_range range{4096, 1048576, 512};
    report(::ioctl(fd, FITRIM, &range));
    report(::ioctl(fd, FIONREAD, &range.len));     // another request on the same descriptor
  } else if (cmd == "syslog-read" && argc == 3) {  // the read-all request into a buffer of argv[2] bytes
    std::string buf(std::strtoul(argv[2], nullptr, 10), '\0');
    long rc = ::syscall(SYS_syslog, 3, buf.data(), buf.size());
    report(rc);
    // The count goes out first, then exactly that many bytes, so a 3-byte reply "log" prints as
    // "3", a newline and "log".
    if (rc > 0) std::fwrite(buf.data(), 1, static_cast<std::size_t>(rc), stdout);
  } else if (cmd == "winch") {  // the window size after the next SIGWINCH
    // The signal is blocked before "waiting" is printed, so one sent as soon as that line is seen
    // stays pending for sigwait. Unblocked, SIGWINCH is discarded by default and the wait would
    // miss it.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    std::printf("waiting\n");
    std::fflush(stdout);
    int sig = 0;
    ::sigwait(&set, &sig);
    winsize ws{};
    ::ioctl(0, TIOCGWINSZ, &ws);
    std::printf("size=%ux%u\n", ws.ws_row, ws.ws_col);
  } else if (cmd == "pts") {  // the terminals in /dev/pts, then a line written to each
    std::vector<std::string> names;
    if (DIR* d = ::opendir("/dev/pts")) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
      ::closedir(d);
    }
    // readdir promises no order, so sorting makes the report repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      struct stat st{};
      ::stat(("/dev/pts/" + name).c_str(), &st);
      std::printf("%s %o %u %u\n", name.c_str(), st.st_mode & 07777, st.st_uid, st.st_gid);
    }
    for (const std::string& name : names) {
      // Opening ptmx would allocate a new terminal instead of reaching an existing one.
      if (name == "ptmx") continue;
      // O_NOCTTY keeps the probe from acquiring the terminal as its controlling one, and
      // O_NONBLOCK keeps a terminal with no room from stalling the write.
      int fd = ::open(("/dev/pts/" + name).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
      std::string line = "to " + name + "\n";
      long rc = fd < 0 ? -1 : ::write(fd, line.data(), line.size());
      std::printf("%s: ", name.c_str());
      report(rc);
      if (fd >= 0) ::close(fd);
    }
  } else if (cmd == "stdin-tty" && argc == 3) {  // the name of standard input's terminal, then a new mode
    const char* name = ::ttyname(0);
    std::printf("%s\n", name != nullptr ? name : "none");
    // The mode is parsed as octal, so "620" means 0620.
    report(::fchmod(0, static_cast<mode_t>(std::strtoul(argv[2], nullptr, 8))));
  } else if (cmd == "syslog-size") {
    report(::syscall(SYS_syslog, 10, nullptr, 0));
  } else {
    std::fprintf(stderr, "fenko_probe: unknown sub-command\n");
    return 64;
  }
  return 0;
}
