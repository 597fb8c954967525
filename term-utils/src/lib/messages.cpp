/*
 * Gathers or forwards the text of a message, line by line, for the programs that write to other
 * terminals. Gathered text stays raw until wall_pieces masks it, while write_lines masks each line
 * just before sending it. Line ends are added after masking, since terminal_safe would turn their
 * carriage return into "^M".
 */
#include "term-utils/messages.hpp"

#include <optional>
#include <utility>

#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "term-utils/terminal_text.hpp"

namespace fenko::term_utils {

std::string wall_message(const std::vector<std::string>& words, int input) {
  if (words.empty()) return message_lines(input);
  // Only the first word is tried as a file; if it can't be read as text, all the words become the
  // message.
  if (auto content = read_text_file(words.front())) return std::move(*content);
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined.push_back(' ');
    joined.append(words[i]);
  }
  return joined;
}

std::string message_lines(int input) {
  std::string message;
  LineReader reader(input);
  bool first = true;
  for (;;) {
    auto line = reader.next();
    // A failed read ends the message just as the end of input does, and the lines gathered so far
    // are kept.
    if (!line || !*line) break;
    // Newlines go between lines, so "a\nb\n" gives "a\nb". The flag is needed because an empty
    // message may already hold an empty first line: "\n\n" gives "\n".
    if (!first) message.push_back('\n');
    message.append(**line);
    first = false;
  }
  return message;
}

std::vector<std::string> wall_pieces(bool banner, std::string_view sender, std::string_view time,
                                     std::string_view message) {
  std::vector<std::string> pieces;
  if (banner) {
    pieces.push_back("\r\nBroadcast message from " + terminal_safe(sender) + " (" + std::string(time) +
                     "):\n");
    pieces.push_back("\n");
  }
  pieces.push_back(terminal_safe(message) + "\r\n");
  return pieces;
}

void write_lines(int input, int terminal) {
  LineReader reader(input);
  for (;;) {
    auto line = reader.next();
    // The dot must be the whole line; ". " and ".." are sent as text. "EOF" follows whichever way
    // the loop ends.
    if (!line || !*line || **line == ".") break;
    (void)write_all(terminal, terminal_safe(**line) + "\r\n");
  }
  (void)write_all(terminal, "EOF\r\n");
}

}  // namespace fenko::term_utils
