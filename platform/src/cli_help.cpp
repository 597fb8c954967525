// The option handling's texts: help, the usage line and usage errors, in
// colour or plain.
#include <algorithm>

#include "cli_internal.hpp"

namespace fenko::cli {
namespace {

// kReset clears all attributes together, so each styled piece must be closed before the next
// begins; kHeading joins bold and underline in one constant for that reason.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kHeading = "\x1b[1m\x1b[4m";
constexpr std::string_view kError = "\x1b[1m\x1b[31m";
constexpr std::string_view kValue = "\x1b[33m";
constexpr std::string_view kTip = "\x1b[32m";

// Appends text in a style, or plain when colour is off.
void styled(std::string& out, bool colour, std::string_view style, std::string_view text) {
  // With colour off, the output holds no escape sequences; empty text produces none in either
  // case.
  if (colour && !text.empty()) {
    out += style;
    out += text;
    out += kReset;
  } else {
    out += text;
  }
}

}  // namespace

std::string Parser::usage_line(std::string_view bin, bool colour) const {
  std::string s;
  styled(s, colour, kHeading, "Usage:");
  s += ' ';
  styled(s, colour, kBold, bin);
  // True as soon as one option may be left out. A table with only required options, or with none,
  // gets no "[OPTIONS]", even though the help option exists.
  bool optional_options = false;
  for (const Entry& e : options_) optional_options = optional_options || !e.required;
  if (optional_options) {
    s += ' ';
    styled(s, colour, kBold, "[OPTIONS]");
  }
  for (const Entry& e : options_) {
    if (!e.required) continue;
    s += ' ';
    // A required option appears under its long name if it has one, otherwise under its short one.
    styled(s, colour, kBold, e.long_name.empty() ? std::string("-") + e.short_name : "--" + e.long_name);
    if (!e.is_flag) s += " <" + e.value_name + ">";
  }
  for (const Entry& e : operands_) s += " " + operand_spec(e);
  return s;
}

namespace {

// One row of a help section: the literal part of the option or operand column (styled bold), the
// value part (plain) and the help text with its annotations.
struct Row {
  std::string literal;
  std::string value;
  std::string text;
};

void render_rows(std::string& out, bool colour, const std::vector<Row>& rows) {
  // The widest first column sets where the help texts start. Sizes are bytes of the unstyled text,
  // so colour does not shift the columns.
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.literal.size() + r.value.size());
  for (const Row& r : rows) {
    out += "  ";
    styled(out, colour, kBold, r.literal);
    out += r.value;
    if (!r.text.empty()) {
      // Pads to two spaces beyond the widest row: with a width of 14, a row of 10 bytes gets 14 +
      // 2 - 10 = 6 spaces. Rows without a help text are not padded, so they have no trailing
      // blanks.
      out.append(width + 2 - r.literal.size() - r.value.size(), ' ');
      out += r.text;
    }
    out += '\n';
  }
}

std::string annotated(std::string_view help, const Parser::Entry& e) {
  std::string text(help);
  if (e.default_text) text += " [default: " + std::string(*e.default_text) + "]";
  if (!e.words.empty()) {
    text += " [possible values: ";
    for (std::size_t i = 0; i < e.words.size(); ++i) {
      if (i > 0) text += ", ";
      text += e.words[i];
    }
    text += "]";
  }
  // Removes the space in front of the first annotation when no help text precedes it, so the row
  // starts with "[" in the right column.
  if (help.empty() && !text.empty()) text.erase(0, 1);
  return text;
}

}  // namespace

std::string Parser::render_help(std::string_view bin, bool colour) const {
  std::string out(about_);
  out += "\n\n";
  out += usage_line(bin, colour);
  out += "\n\n";
  if (!operands_.empty()) {
    styled(out, colour, kHeading, "Arguments:");
    out += '\n';
    std::vector<Row> rows;
    // The operand goes into the value part, which leaves it unstyled, unlike option names.
    for (const Entry& e : operands_) rows.push_back(Row{"", operand_spec(e), annotated(e.help, e)});
    render_rows(out, colour, rows);
    out += '\n';
  }
  styled(out, colour, kHeading, "Options:");
  out += '\n';
  std::vector<Row> rows;
  for (const Entry& e : options_) {
    Row r;
    if (e.short_name != 0) {
      r.literal = std::string("-") + e.short_name;
      if (!e.long_name.empty()) r.literal += ", --" + e.long_name;
    } else {
      // Indented by the width of "-x, " to line up with rows that have both names. This branch
      // relies on an option having at least one name.
      r.literal = "    --" + e.long_name;
    }
    if (!e.is_flag) r.value = " <" + e.value_name + ">";
    r.text = annotated(e.help, e);
    rows.push_back(std::move(r));
  }
  // The help option is not in options_, so its row is added by hand, always last. It shows "-h"
  // only when that letter means help.
  rows.push_back(Row{h_is_help_ ? "-h, --help" : "    --help", "", "Print help"});
  render_rows(out, colour, rows);
  return out;
}

// Plain text whatever the terminal or the environment, since no colour decision is made here.
std::string Parser::help_text(std::string_view bin) const {
  return render_help(bin, false);
}

std::string Parser::render_error(std::string_view bin, const Failure& f, bool colour) const {
  using Kind = Failure::Kind;
  std::string out;
  styled(out, colour, kError, "error:");
  out += ' ';
  // Appends to out directly, so calls must come in the order of the sentence being built.
  auto quoted = [&](std::string_view style, std::string_view text) {
    out += '\'';
    styled(out, colour, style, text);
    out += '\'';
  };
  switch (f.kind) {
    case Kind::unexpected_argument:
      out += "unexpected argument ";
      quoted(kValue, f.value);
      out += " found";
      break;
    case Kind::missing_value:
      out += "a value is required for ";
      quoted(kBold, f.arg);
      out += " but none was supplied";
      break;
    case Kind::invalid_value:
      out += "invalid value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      out += ": " + f.reason;
      break;
    case Kind::invalid_choice:
      out += "invalid value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      // Lists the words in the order in which the failure holds them, on a line of their own below
      // the message.
      out += "\n  [possible values: ";
      for (std::size_t i = 0; i < f.items.size(); ++i) {
        if (i > 0) out += ", ";
        out += f.items[i];
      }
      out += "]";
      break;
    case Kind::missing_required:
      out += "the following required arguments were not provided:";
      for (const std::string& item : f.items) {
        out += "\n  ";
        styled(out, colour, kValue, item);
      }
      break;
    case Kind::used_twice:
      out += "the argument ";
      quoted(kBold, f.arg);
      out += " cannot be used multiple times";
      break;
    case Kind::unexpected_value:
      out += "unexpected value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      out += " found; no more values expected";
      break;
    case Kind::invalid_utf8:
      out += "invalid UTF-8 was detected in one or more arguments";
      break;
  }
  out += '\n';
  // An empty tip means that there is none. The suggested form puts "--" before the word, which
  // makes the parser read it as an operand.
  if (!f.tip.empty()) {
    out += "\n  ";
    styled(out, colour, kTip, "tip:");
    out += " to pass ";
    quoted(kValue, f.tip);
    out += " as a value, use ";
    quoted(kTip, "-- " + f.tip);
    out += '\n';
  }
  out += '\n';
  // Each error ends with the usage line and a pointer to the help, whatever its kind.
  out += usage_line(bin, colour);
  out += "\n\nFor more information, try ";
  quoted(kBold, "--help");
  out += ".\n";
  return out;
}

}  // namespace fenko::cli
