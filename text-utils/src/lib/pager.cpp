#include "text-utils/pager.hpp"

#include "fenko/text.hpp"

namespace fenko::text_utils {

Pager::Step Pager::line(std::string_view text) {
  ++number_;
  if (number_ < options_.first) return Step::skip;
  blank_ = options_.squeeze && trim(text).empty();
  if (blank_ && last_blank_) return Step::skip;
  if (page_full_) {
    if (options_.prompts) return Step::prompt_first;
    count_ = 0;
  }
  shown();
  return Step::show;
}

bool Pager::answer(std::optional<char> key) {
  if (key == 'q' || key == 'Q') return false;
  if (key == '\n' || key == '\r') {
    // One more line brings the prompt back (with no page at all, the next
    // line does so anyway).
    count_ = options_.size == 0 ? 0 : options_.size - 1;
  } else {
    count_ = 0;
  }
  shown();
  return true;
}

void Pager::shown() {
  ++count_;
  if (options_.squeeze) last_blank_ = blank_;
  page_full_ = count_ >= options_.size;
}

}  // namespace fenko::text_utils
