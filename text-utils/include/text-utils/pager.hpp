// The page logic of more: which lines of an input are shown, and where the
// prompt waits for a key. A pure function of the lines and the keys; the
// program reads the lines, writes them, shows the prompt and reads the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenko::text_utils {

struct PageOptions {
  bool squeeze = false;     // a blank line after a blank line is left out
  std::uint64_t size = 0;   // lines per page
  std::uint64_t first = 1;  // the number of the first line shown, from 1
  bool prompts = false;     // standard output is a terminal: full pages wait for a key
};

class Pager {
 public:
  explicit Pager(PageOptions options) : options_(options) {}

  enum class Step {
    skip,         // the line is not shown
    show,         // the line is shown
    prompt_first  // the prompt comes first, then answer() with the key typed
  };

  // The next line of the input (without its line end). A full page is
  // followed by the prompt only once another line is there to be shown: the
  // end of the input never waits for a key.
  Step line(std::string_view text);

  // The key typed at the prompt of the line just given (0 when nothing could
  // be read, no value when there is no terminal to read it from): false when
  // it quits, else the line is shown. "\n" or "\r" asks for one more line;
  // any other key, a whole page.
  bool answer(std::optional<char> key);

 private:
  // The line is shown: it counts on the page.
  void shown();

  PageOptions options_;
  std::uint64_t number_ = 0;
  std::uint64_t count_ = 0;
  bool page_full_ = false;
  bool last_blank_ = false;
  bool blank_ = false;
};

}  // namespace fenko::text_utils
