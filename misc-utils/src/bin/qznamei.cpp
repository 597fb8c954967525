// namei: every component of a path name in turn, with the type of the file the
// path names up to it, optionally its permission bits, and the target of each
// symbolic link met. The walk follows the path text as written.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

struct Args {
  bool mountpoints = false;
  bool long_listing = false;
  bool owners = false;
  std::vector<std::string> paths;
};

// The components of a path: "/" for a leading slash, "." only at the very
// start of a relative path, then every other non-empty name ("." left out).
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) parts.push_back("/");
  bool first = !path.starts_with('/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (name == ".") {
      if (first) parts.push_back(name);
    } else if (!name.empty()) {
      parts.push_back(name);
    }
    if (!name.empty()) first = false;
    start = end + 1;
  }
  return parts;
}

void join(std::string& buffer, std::string_view component) {
  if (component == "/") {
    buffer = "/";
  } else if (buffer.empty()) {
    buffer = component;
  } else {
    if (!buffer.ends_with('/')) buffer += '/';
    buffer += component;
  }
}

char type_letter(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFLNK:
      return 'l';
    case S_IFDIR:
      return 'd';
    case S_IFREG:
      return '-';
    default:
      return '?';
  }
}

void follow(std::string_view path, bool long_listing) {
  fenko::out("f: {}\n", path);
  std::string buffer;
  for (const std::string_view component : components(path)) {
    join(buffer, component);
    struct stat st{};
    if (::lstat(buffer.c_str(), &st) != 0) {
      const fenko::Error error = fenko::Error::last_os();
      fenko::out(" ? {} - {}\n", fenko::utf8_lossy(buffer), error);
      continue;
    }
    const char letter = type_letter(st.st_mode);
    if (long_listing) {
      fenko::out(" {} {} ", letter, fenko::pad_left(fmt::format("{:o}", st.st_mode & 07777), 4));
    } else {
      fenko::out(" {} ", letter);
    }
    fenko::out("{}\n", fenko::utf8_lossy(component));
    if (letter == 'l') {
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlink(buffer.c_str(), target.data(), target.size());
      if (n < 0) continue;
      target.resize(static_cast<std::size_t>(n));
      // The target is another user's text: controls are masked.
      fenko::out("   l {}\n", fenko::mask_controls(fenko::utf8_lossy(target)));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("namei", "Follow a pathname until a terminal point is found")
      .flag(args.mountpoints, {.id = "mountpoints",
                               .short_name = 'x',
                               .long_name = fenko::cli::kNone,
                               .help = "Show mount points"})
      .flag(args.long_listing, {.id = "long",
                                .short_name = 'l',
                                .long_name = fenko::cli::kNone,
                                .help = "Long listing (show permissions)"})
      .flag(args.owners,
            {.id = "owners", .short_name = 'o', .long_name = fenko::cli::kNone, .help = "Show owner"})
      .operands(args.paths, {.id = "paths", .help = "Pathnames to follow"})
      .parse(argc, argv);
  for (const std::string& path : args.paths) follow(path, args.long_listing);
  return 0;
}
