// The page logic of more, driven the way the program drives it: lines in, the
// prompt answered from a list of keys.
#include "text-utils/pager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fenko::text_utils::PageOptions;
using fenko::text_utils::Pager;

// What a reader sees: each shown line with "\n", "[more]" where the prompt
// waits, "[quit]" where a key quits. Keys past the end of the list read as
// none (no terminal).
std::string transcript(const std::vector<std::string>& lines, const std::string& keys, PageOptions options) {
  // One pager serves the whole input, because the count on the page and the last blank line carry
  // over from line to line.
  Pager pager(options);
  std::string out;
  std::size_t next_key = 0;
  for (const std::string& line : lines) {
    const Pager::Step step = pager.line(line);
    // A skipped line uses no key and no room on the page.
    if (step == Pager::Step::skip) continue;
    if (step == Pager::Step::prompt_first) {
      out += "[more]";
      const std::optional<char> key =
          next_key < keys.size() ? std::optional<char>(keys[next_key++]) : std::nullopt;
      // `answer` both takes the key and counts the waiting line as shown, so that line is printed
      // below without a second call of `line`, which would number and count it twice.
      if (!pager.answer(key)) {
        out += "[quit]";
        break;
      }
    }
    out += line + "\n";
  }
  return out;
}

TEST(Pager, Transcripts) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string keys;
    PageOptions options;
    std::string out;
  };
  const std::vector<std::string> five = {"1", "2", "3", "4", "5"};
  // Two lines fill a page. A space sets the count to 0 and the waiting line makes it 1, so one
  // more line fits before the next prompt. Return sets it to 1 and the waiting line makes it 2, so
  // the very next line prompts again.
  const PageOptions two{.size = 2, .prompts = true};
  // The prompt comes with the line that no longer fits, not with the one that fills the page, so
  // input that ends on a full page does not wait. With size 0 any count fills the page, and every
  // line after the first prompts. Blank lines are squeezed before the page is looked at: in the
  // last case "a" and one blank line fill it, the second blank line is skipped silently, and "b"
  // brings the prompt. The key of value 0 is built with a count, as a plain literal would give an
  // empty list.
  const std::vector<Case> cases = {
      {"not a terminal: no prompt", five, "", {.size = 2}, "1\n2\n3\n4\n5\n"},
      {"a page per key", five, "  ", two, "1\n2\n[more]3\n4\n[more]5\n"},
      {"return asks for one more line", five, "\n\r ", two, "1\n2\n[more]3\n[more]4\n[more]5\n"},
      {"q quits", five, "q", two, "1\n2\n[more][quit]"},
      {"Q quits", five, " Q", two, "1\n2\n[more]3\n4\n[more][quit]"},
      {"nothing read: a whole page", five, "", two, "1\n2\n[more]3\n4\n[more]5\n"},
      {"a key read as 0: a whole page", five, std::string(1, '\0'), two, "1\n2\n[more]3\n4\n[more]5\n"},
      {"the end of the input never waits", {"1", "2"}, "", two, "1\n2\n"},
      {"no page at all: a prompt before every line",
       {"1", "2", "3"},
       "\n ",
       {.size = 0, .prompts = true},
       "1\n[more]2\n[more]3\n"},
      {"a page of one", {"1", "2", "3"}, "\n ", {.size = 1, .prompts = true}, "1\n[more]2\n[more]3\n"},
      {"starting at line 3", five, " ", {.size = 2, .first = 3, .prompts = true}, "3\n4\n[more]5\n"},
      {"starting at line 0 or 1 is the same", {"1", "2"}, "", {.size = 5, .first = 0}, "1\n2\n"},
      {"starting past the end", five, "", {.size = 2, .first = 9, .prompts = true}, ""},
      {"squeezed blank lines",
       {"a", "", " \t", "", "b", "", "c"},
       "",
       {.squeeze = true, .size = 9},
       "a\n\nb\n\nc\n"},
      {"blank lines kept without squeeze", {"a", "", "", "b"}, "", {.size = 9}, "a\n\n\nb\n"},
      {"a left-out blank line does not count on the page",
       {"a", "", "", "", "b", "c"},
       " ",
       {.squeeze = true, .size = 3, .prompts = true},
       "a\n\nb\n[more]c\n"},
      {"a left-out blank line brings no prompt",
       {"a", "", "", "b"},
       " ",
       {.squeeze = true, .size = 2, .prompts = true},
       "a\n\n[more]b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transcript(c.lines, c.keys, c.options), c.out);
  }
}

}  // namespace
