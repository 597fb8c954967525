// The shadow-file search and the list of every line's hash over any text. The first line of the input is the
// account name, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "login-utils/shadow.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  const std::string_view account = input.substr(0, split);
  const std::string_view text = input.substr(split + 1);

  // Every hash of the list is a field of the text, in order, without ":" or
  // "\n"; the search's hash, when there is one, is among them.
  const auto hashes = fenko::login_utils::shadow_hashes(text);
  const char* previous = text.data();
  for (const std::string_view listed : hashes) {
    FUZZ_CHECK(listed.data() >= previous && listed.data() + listed.size() <= text.data() + text.size());
    FUZZ_CHECK(listed.find(':') == std::string_view::npos && listed.find('\n') == std::string_view::npos);
    previous = listed.data() + listed.size();
  }

  const auto hash = fenko::login_utils::find_shadow_hash(text, account);
  if (!hash) return 0;
  bool listed = false;
  for (const std::string_view h : hashes) listed = listed || h.data() == hash->data();
  FUZZ_CHECK(listed);
  // The hash is one field of the file: inside the text, without ":" or "\n",
  // right after the account's name and ":" at the start of a line, and every
  // line before that one holds a ":".
  FUZZ_CHECK(hash->data() >= text.data() && hash->data() + hash->size() <= text.data() + text.size());
  FUZZ_CHECK(hash->find(':') == std::string_view::npos && hash->find('\n') == std::string_view::npos);
  const std::size_t field = static_cast<std::size_t>(hash->data() - text.data());
  FUZZ_CHECK(field >= account.size() + 1);
  const std::size_t line_start = field - account.size() - 1;
  FUZZ_CHECK(text.substr(line_start, account.size()) == account && text[field - 1] == ':');
  FUZZ_CHECK(line_start == 0 || text[line_start - 1] == '\n');
  std::string_view before = text.substr(0, line_start);
  while (!before.empty()) {
    const std::size_t end = before.find('\n');
    FUZZ_CHECK(before.substr(0, end).find(':') != std::string_view::npos);
    before.remove_prefix(end + 1);
  }
  // The first line of the account decides: a second search over the text
  // from that line on finds the same field.
  FUZZ_CHECK(fenko::login_utils::find_shadow_hash(text.substr(line_start), account) == hash);
  // A hash never ends in the "\r" of a CRLF ending.
  const std::size_t after = field + hash->size();
  FUZZ_CHECK(!(hash->ends_with('\r') && after < text.size() && text[after] == '\n'));
  return 0;
}
