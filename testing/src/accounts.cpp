/*
 * Prepares account fixtures for test runs and reads back what the identity probe saw. An EtcCopy
 * writes account files into its own directory, which bind puts over /etc for a run, and read
 * returns their current content. caller_ids and all_ids build the ids a run starts with.
 * parse_probe_report turns the probe's text into a ProbeReport and fails the current test when the
 * text is malformed.
 */
#include "fenko/testing/accounts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "fenko/text.hpp"

namespace fenko::testing {

EtcCopy::EtcCopy(const EtcFiles& files) {
  dir_.write("passwd", files.passwd);
  dir_.write("shadow", files.shadow);
  dir_.write("group", files.group);
  dir_.write("gshadow", files.gshadow);
  dir_.write("shells", files.shells);
  dir_.write("nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\ngshadow: files\n");
}

std::string EtcCopy::read(std::string_view name) const {
  return read_bytes(dir_.file(name));
}

void EtcCopy::bind(RunOptions& options) const {
  options.binds["/etc"] = dir_.path();
}

// The saved ids copy the effective ones, as an exec leaves them: ruid 1000 with euid 0 gives suid
// 0.
RunOptions::Ids caller_ids(uid_t ruid, uid_t euid, gid_t rgid, gid_t egid, std::vector<gid_t> groups) {
  return {.ruid = ruid,
          .euid = euid,
          .suid = euid,
          .rgid = rgid,
          .egid = egid,
          .sgid = egid,
          .groups = std::move(groups)};
}

RunOptions::Ids all_ids(uid_t id) {
  return caller_ids(id, id, id, id);
}

std::string identity_probe_path() {
  return reachable_path(FENKO_IDENTITY_PROBE);
}

namespace {

// Appends to `out` and keeps what it added before a bad word. Empty text succeeds with no numbers,
// so an empty groups line is valid while an empty uid line fails its size check.
bool numbers(std::string_view text, std::vector<unsigned>& out) {
  for (std::string_view word : split_white(text)) {
    const auto n = parse_u32(word);
    if (!n) return false;
    out.push_back(*n);
  }
  return true;
}

}  // namespace

ProbeReport parse_probe_report(std::string_view text) {
  ProbeReport report;
  bool ok = true;
  bool saw_stdin = false;
  while (!text.empty() && ok && !saw_stdin) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const std::size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    if (key == "stdin") {
      saw_stdin = true;
      if (rest == "terminal") {
        report.stdin_terminal = true;
      } else {
        // Taken from `text`, not `line`, so input with newlines is kept whole; this is why stdin
        // has to be the last key.
        report.stdin_rest = std::string(text.substr(blank + 1));
      }
      break;
    }
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (key == "argv") {
      std::string_view args = rest;
      while (ok && !args.empty()) {
        // For "[a] [b c]" `close` is 2: "a" is stored, four characters go, and "[b c]" remains as
        // the last argument.
        const std::size_t close = args.find("] [");
        if (!args.starts_with('[')) ok = false;
        if (close == std::string_view::npos) {
          ok = ok && args.ends_with(']');
          if (ok) report.argv.emplace_back(args.substr(1, args.size() - 2));
          args = {};
        } else {
          report.argv.emplace_back(args.substr(1, close - 1));
          args.remove_prefix(close + 2);
        }
      }
    } else if (key == "uid") {
      ok = numbers(rest, report.uid) && report.uid.size() == 3;
    } else if (key == "gid") {
      ok = numbers(rest, report.gid) && report.gid.size() == 3;
    } else if (key == "groups") {
      ok = numbers(rest, report.groups);
    } else if (key == "env") {
      const std::size_t eq = rest.find('=');
      if (eq != std::string_view::npos)
        report.env[std::string(rest.substr(0, eq))] = std::string(rest.substr(eq + 1));
    } else {
      ok = false;
    }
  }
  if (!ok || !saw_stdin) {
    ADD_FAILURE() << "not a report of the identity probe: " << text;
    return {};
  }
  return report;
}

ProbeReportFile::ProbeReportFile() : path_(dir_.write("report", "", 0666)) {
  ::chmod(path_.c_str(), 0666);
}

std::string ProbeReportFile::text() const {
  return read_bytes(path_);
}

}  // namespace fenko::testing
