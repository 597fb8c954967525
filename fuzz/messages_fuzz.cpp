// Any bytes as the standard input of wall and of write, checked against a
// model of the rules written here: its own line splitter (a "\n" ends a line
// and takes one "\r" before it with it, a last line without "\n" keeps its
// "\r", a line that is not UTF-8 ends the input) and its own masking of
// controls. wall joins the lines by newlines and masks the whole message;
// write masks each line, ends it with "\r\n", stops at a line that is "."
// alone and closes with "EOF\r\n". wall's words are the first lines, joined
// by blanks unless the first names a UTF-8 file (a memory file here).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "term-utils/messages.hpp"

namespace {

// The lines a reader gives before its end or its first error.
std::vector<std::string> model_lines(std::string_view input) {
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t newline = input.find('\n');
    std::string line(input.substr(0, newline));
    if (newline != std::string_view::npos && line.ends_with('\r')) line.pop_back();
    if (!fenko::is_utf8(line)) break;
    lines.push_back(std::move(line));
    if (newline == std::string_view::npos) break;
    input.remove_prefix(newline + 1);
  }
  return lines;
}

// U+0000-U+001F but newline and tab, and U+007F, as "^" and the code XOR
// 0x40; U+0080-U+009F (0xC2 0x80-0x9F in UTF-8) as "M-^" and (code - 0x80)
// XOR 0x40. The text is UTF-8.
std::string model_masked(std::string_view text) {
  std::string masked;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      masked += '^';
      masked += static_cast<char>(byte ^ 0x40);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      masked += "M-^";
      masked += static_cast<char>((static_cast<unsigned char>(text[i + 1]) - 0x80) ^ 0x40);
      ++i;
    } else {
      masked += static_cast<char>(byte);
    }
  }
  return masked;
}

// A memory file holding `bytes`, read from its start.
fenko::UniqueFd memory_file(std::string_view bytes) {
  fenko::UniqueFd fd(::memfd_create("message", MFD_CLOEXEC));
  FUZZ_CHECK(static_cast<bool>(fd));
  FUZZ_CHECK(fenko::write_all(fd.get(), bytes).has_value());
  FUZZ_CHECK(::lseek(fd.get(), 0, SEEK_SET) == 0);
  return fd;
}

std::string contents(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  FUZZ_CHECK(size >= 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  FUZZ_CHECK(::pread(fd, bytes.data(), bytes.size(), 0) == size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = model_lines(input);

  // wall, the message from standard input.
  std::string message;
  for (std::size_t i = 0; i < lines.size(); ++i) message += (i > 0 ? "\n" : "") + lines[i];
  {
    const fenko::UniqueFd in = memory_file(input);
    FUZZ_CHECK(fenko::term_utils::wall_message({}, in.get()) == message);
  }
  const std::vector<std::string> pieces = fenko::term_utils::wall_pieces(true, "s\x1b", "t", message);
  FUZZ_CHECK(pieces == (std::vector<std::string>{"\r\nBroadcast message from s^[ (t):\n", "\n",
                                                 model_masked(message) + "\r\n"}));
  FUZZ_CHECK(fenko::term_utils::wall_pieces(false, "", "", message) ==
             std::vector<std::string>{model_masked(message) + "\r\n"});

  // wall, the message from words: the first lines, the first of them in a
  // directory that does not exist, or the file holding the input.
  if (!lines.empty()) {
    std::vector<std::string> words(
        lines.begin(),
        lines.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(lines.size()), 4));
    std::string others;  // the words after the first, each after a blank
    for (std::size_t i = 1; i < words.size(); ++i) others += " " + words[i];
    // A memory file holding the input, named through /proc/self/fd; nothing
    // is named "N.missing" there.
    const fenko::UniqueFd named = memory_file(input);
    const std::string path = "/proc/self/fd/" + std::to_string(named.get());
    words.front() = path + ".missing/" + words.front();
    FUZZ_CHECK(fenko::term_utils::wall_message(words, -1) == words.front() + others);
    words.front() = path;
    FUZZ_CHECK(fenko::term_utils::wall_message(words, -1) ==
               (fenko::is_utf8(input) ? std::string(input) : words.front() + others));
  }

  // write.
  std::string sent;
  for (const std::string& line : lines) {
    if (line == ".") break;
    sent += model_masked(line) + "\r\n";
  }
  sent += "EOF\r\n";
  const fenko::UniqueFd in = memory_file(input);
  const fenko::UniqueFd terminal = memory_file("");
  fenko::term_utils::write_lines(in.get(), terminal.get());
  FUZZ_CHECK(contents(terminal.get()) == sent);
  return 0;
}
