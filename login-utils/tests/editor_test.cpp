/*
 * Tests the choice of editor, first from values passed in and then from the real environment. The
 * second test changes the process's own variables through Variable objects, which put the old
 * values back at the end of their block.
 */
#include "login-utils/editor.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(Editor, VisualThenEditorThenVi) {
  struct Case {
    std::string name;
    // nullopt stands for a variable that is not set, which the cases keep apart from one set to an
    // empty text.
    std::optional<std::string_view> visual;
    std::optional<std::string_view> editor;
    std::string chosen;
  };
  // \xFF never occurs in UTF-8, and \xC3 alone is a two-byte character cut short. In the last case
  // the literal is split because "\xA9d" would be read as one longer hex escape.
  const std::vector<Case> cases = {
      {"neither set", std::nullopt, std::nullopt, "vi"},
      {"VISUAL alone", "nano", std::nullopt, "nano"},
      {"EDITOR alone", std::nullopt, "ed", "ed"},
      {"VISUAL before EDITOR", "nano", "ed", "nano"},
      {"an empty VISUAL is taken", "", "ed", ""},
      {"an empty EDITOR is taken", std::nullopt, "", ""},
      {"VISUAL not UTF-8: EDITOR", "n\xFF", "ed", "ed"},
      {"neither UTF-8: vi", "n\xFF", "\xC3", "vi"},
      {"words stay one text", "emacs -nw", std::nullopt, "emacs -nw"},
      {"UTF-8 beyond ASCII", std::nullopt,
       "\xC3\xA9"
       "dit",
       "\xC3\xA9"
       "dit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::login_utils::editor_choice(c.visual, c.editor), c.chosen);
  }
}

// Sets or unsets one variable for one test and puts the old value back.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the setenv below may make the pointer from getenv invalid.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Variable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, perhaps over a later change.
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Editor, FromTheEnvironment) {
  {
    const Variable visual("VISUAL", nullptr);
    const Variable editor("EDITOR", "ed");
    EXPECT_EQ(fenko::login_utils::editor_from_environment(), "ed");
  }
  {
    const Variable visual("VISUAL", "nano");
    const Variable editor("EDITOR", "ed");
    EXPECT_EQ(fenko::login_utils::editor_from_environment(), "nano");
  }
  {
    // Both variables are unset explicitly, so the tester's own settings cannot decide the result.
    const Variable visual("VISUAL", nullptr);
    const Variable editor("EDITOR", nullptr);
    EXPECT_EQ(fenko::login_utils::editor_from_environment(), "vi");
  }
}

}  // namespace
