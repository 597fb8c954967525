// rename: renames files by a regular expression, replacing the first match in
// the whole name text by a replacement with group references.
#include <fcntl.h>
#include <re2/re2.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "misc-utils/replacement.hpp"

namespace {

struct Args {
  bool verbose = false;
  bool no_act = false;
  bool no_overwrite = false;
  std::string expression;
  std::string replacement;
  std::vector<std::string> files;
};

// The name with its first match replaced; the name itself without a match.
std::string new_name_of(const re2::RE2& re, std::string_view name, std::string_view replacement) {
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(re.NumberOfCapturingGroups()) + 1);
  const re2::StringPiece text(name.data(), name.size());
  if (!re.Match(text, 0, text.size(), re2::RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()))) {
    return std::string(name);
  }
  const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
  std::vector<std::optional<std::string_view>> spans;
  spans.reserve(groups.size());
  for (const re2::StringPiece& g : groups) {
    spans.push_back(g.data() == nullptr ? std::nullopt
                                        : std::optional<std::string_view>({g.data(), g.size()}));
  }
  std::string result(name.substr(0, start));
  result += fenko::misc_utils::expand_replacement(replacement, spans, re.NamedCapturingGroups());
  result += name.substr(start + groups[0].size());
  return result;
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// With "-o" the rename refuses an existing target in the same step, so a name
// made after the test is never replaced. A symbolic link in the way (a
// dangling one, which the test found free) and a filesystem without the flag
// get the plain rename.
int rename_no_overwrite(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error == EEXIST) {
    struct stat st{};
    if (::lstat(to.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return EEXIST;
  } else if (error != EINVAL) {
    return error;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A name split into its directory ("." when it has none) and its final
// component.
std::pair<std::string, std::string> split_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// A rename between two names of one file succeeds and does nothing: true
// when the old name is still there as another directory entry of the file
// the new name now gives. One entry reached by two texts ("x" and "./x", or
// two spellings in a case-insensitive directory) is not two.
bool old_name_left(const std::string& from, const std::string& to) {
  struct stat old_status{}, new_status{};
  if (::lstat(from.c_str(), &old_status) != 0 || ::lstat(to.c_str(), &new_status) != 0) return false;
  if (old_status.st_dev != new_status.st_dev || old_status.st_ino != new_status.st_ino ||
      old_status.st_nlink < 2) {
    return false;
  }
  const auto [from_dir, from_name] = split_name(from);
  const auto [to_dir, to_name] = split_name(to);
  struct stat from_dir_status{}, to_dir_status{};
  if (::stat(from_dir.c_str(), &from_dir_status) != 0 || ::stat(to_dir.c_str(), &to_dir_status) != 0)
    return false;
  if (from_dir_status.st_dev != to_dir_status.st_dev || from_dir_status.st_ino != to_dir_status.st_ino)
    return true;
  if (from_name == to_name) return false;
  bool from_listed = false, to_listed = false;
  const auto listed = fenko::each_directory_entry(from_dir, [&](std::string_view entry) {
    from_listed = from_listed || entry == from_name;
    to_listed = to_listed || entry == to_name;
  });
  return listed && from_listed && to_listed;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser("rename", "Rename files")
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose"})
      .flag(args.no_act, {.id = "no_act", .short_name = 'n', .help = "Do not act, only show"})
      .flag(args.no_overwrite, {.id = "no_overwrite", .short_name = 'o', .help = "Override existing files"})
      .operand(args.expression, {.id = "expression", .help = "Expression (from)", .required = true})
      .operand(args.replacement, {.id = "replacement", .help = "Replacement (to)", .required = true})
      .operands(args.files, {.id = "files", .help = "Files"})
      .parse(argc, argv);

  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_longest_match(false);
  options.set_dot_nl(false);
  const re2::RE2 re(args.expression, options);
  if (!re.ok()) fenko::fail("invalid regex: {}", re.error());

  bool failed = false;
  for (const std::string& file : args.files) {
    const std::string new_name = new_name_of(re, file, args.replacement);
    if (new_name == file) continue;
    const auto not_renamed = [&] {
      fenko::warn("{} not renamed: {} already exists", file, new_name);
      failed = true;
    };
    if (args.no_overwrite && exists(new_name)) {
      not_renamed();
      continue;
    }
    if (args.verbose || args.no_act) fenko::err("`{}' -> `{}'\n", file, new_name);
    if (args.no_act) continue;
    const int error = args.no_overwrite ? rename_no_overwrite(file, new_name)
                                        : (::rename(file.c_str(), new_name.c_str()) == 0 ? 0 : errno);
    if (error == 0) {
      if (old_name_left(file, new_name) && ::unlink(file.c_str()) != 0) {
        fenko::warn("{}: {}", file, fenko::Error::os(errno));
        failed = true;
      }
      continue;
    }
    if (args.no_overwrite && error == EEXIST) {
      not_renamed();
    } else {
      fenko::warn("{}: {}", file, fenko::Error::os(error));
      failed = true;
    }
  }
  return failed ? 1 : 0;
}
