// The messages wall and write take from their caller: the text that is
// gathered and how it reaches another user's terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::term_utils {

// wall's message: the file named by the first word, whole, when it can be read
// as UTF-8; otherwise the words joined by blanks. Without words, the lines of
// `input` (see message_lines).
std::string wall_message(const std::vector<std::string>& words, int input);

// The lines of `input` joined by newlines, each line as the line reader gives
// it (its newline and one carriage return before that removed), up to the end
// of input or the first read error (a line that is not UTF-8 is one).
std::string message_lines(int input);

// What wall writes to each terminal, in order: unless `banner` is false, the
// banner "\r\nBroadcast message from {sender} ({time}):\n" and a blank line;
// then the message and "\r\n". The sender and the message are made
// terminal-safe.
std::vector<std::string> wall_pieces(bool banner, std::string_view sender, std::string_view time,
                                     std::string_view message);

// write's message: the lines of `input` to `terminal`, each made
// terminal-safe and followed by "\r\n" as soon as it is read, up to the end
// of input, the first read error or a line that is "." alone; then "EOF\r\n".
// A failed write to the terminal is passed over.
void write_lines(int input, int terminal);

}  // namespace fenko::term_utils
