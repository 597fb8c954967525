/*
 * Finds password hashes in shadow text and sorts them into empty, locked or usable as a setting.
 * Both searches cut the text line by line with take_line and return views into it.
 * read_shadow_hash does the same for a file and returns a copy.
 */
#include "login-utils/shadow.hpp"

#include "fenko/files.hpp"

namespace fenko::login_utils {

HashClass classify_hash(std::string_view hash) {
  if (hash.empty()) return HashClass::empty;
  // Only these whole values count as locked; a "!" in front of a hash still yields `setting`.
  if (hash == "!" || hash == "*" || hash == "!!") return HashClass::locked;
  return HashClass::setting;
}

namespace {

// The first line of `text`, which loses it and the line's end.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    text.remove_prefix(end + 1);
    // The CR goes only as part of a CRLF; on a last line without a newline it stays.
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return line;
}

// The second field of a line with a ":".
std::string_view hash_field(std::string_view line, std::size_t colon) {
  const std::string_view rest = line.substr(colon + 1);
  // For "ann:H:19000" the colon is at 3, the rest is "H:19000" and the result "H". Without a
  // second colon the whole rest is the hash.
  return rest.substr(0, rest.find(':'));
}

}  // namespace

std::optional<std::string_view> find_shadow_hash(std::string_view text, std::string_view account) {
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    const std::size_t colon = line.find(':');
    // A line without a colon, even an empty one, ends this search, while shadow_hashes passes over
    // it.
    if (colon == std::string_view::npos) return std::nullopt;
    if (line.substr(0, colon) != account) continue;
    return hash_field(line, colon);
  }
  return std::nullopt;
}

std::vector<std::string_view> shadow_hashes(std::string_view text) {
  std::vector<std::string_view> hashes;
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) hashes.push_back(hash_field(line, colon));
  }
  return hashes;
}

std::optional<std::string> read_shadow_hash(std::string_view account, const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return std::nullopt;
  const auto hash = find_shadow_hash(*text, account);
  if (!hash) return std::nullopt;
  // Copied because the view points into `text`, which ends with this function.
  return std::string(*hash);
}

}  // namespace fenko::login_utils
