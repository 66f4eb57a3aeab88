/*
 * Shows a memo read-only in a window. `wrapMemo` cuts the text into window-wide lines, each marked
 * as wrapped or as a real line end. `MemoViewer::run` loops: it paints the lines from `top_`,
 * places the cursor at `line_` and `col_`, and reads one key. Esc returns the text it was given.
 * Ctrl+W rebuilds the text from the lines. A bound hot key runs with no arguments, and any other
 * key only moves the cursor or the window.
 */
#include "xbase/ui/memoedit.h"

#include <algorithm>

#include "xbase/core/runtime.h"
#include "xbase/term/console.h"

namespace xb::ui {

// Example, width 10 and "aaaa bbbb cccc": the first 10 characters end in a blank at index 9, so
// "aaaa bbbb " is a wrapped line and "cccc" an unwrapped one. A width of zero or less wraps
// nothing.
std::vector<MemoLine> wrapMemo(std::string_view text, int width) {
  std::vector<MemoLine> out;
  auto addLine = [&](std::string_view line) {
    // A line longer than the window breaks after the last blank that fits (the blank stays
    // on the first piece); a run without blanks is cut at the window width.
    while (width > 0 && static_cast<int>(line.size()) > width) {
      size_t cut = line.substr(0, width).find_last_of(' ');
      size_t len = cut == std::string_view::npos ? width : cut + 1;
      out.push_back({std::string(line.substr(0, len)), true});
      line.remove_prefix(len);
    }
    out.push_back({std::string(line), false});
  };
  size_t start = 0;
  // The `<=` lets an empty text still give one empty line. A text ending in a line feed gives no
  // extra empty line, because nothing follows it and `out` is no longer empty.
  while (start <= text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      if (start < text.size() || out.empty()) addLine(text.substr(start));
      break;
    }
    size_t end = lf;
    // Only a CR right before the LF is dropped.
    if (end > start && text[end - 1] == '\r') --end;  // CR LF and a lone LF both end a line
    addLine(text.substr(start, end - start));
    start = lf + 1;
  }
  return out;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

class MemoViewer {
 public:
  // Bounds are inclusive, so rows 2..11 give 10 rows. `lines_` is declared after `width_`, so
  // `width_` is already set when `wrapMemo` uses it here.
  MemoViewer(std::string_view text, int t, int l, int b, int r)
      : t_(t), l_(l), b_(b), r_(r), rows_(b - t + 1), width_(r - l + 1), lines_(wrapMemo(text, width_)) {}

  std::string run(std::string_view original);

 private:
  int total() const { return static_cast<int>(lines_.size()); }
  // 30 lines in 10 rows give a highest top line of 20.
  int maxTop() const { return std::max(0, total() - rows_); }
  bool fits() const { return total() <= rows_; }
  // Past the last line the length is 0, so End on it puts the cursor at column 0.
  int lineLen(int i) const { return i < total() ? static_cast<int>(lines_[i].text.size()) : 0; }
  void paint();
  void showLine(int i);

  int t_, l_, b_, r_, rows_, width_;
  std::vector<MemoLine> lines_;
  int top_ = 0, line_ = 0, col_ = 0;
};

void MemoViewer::paint() {
  Console& con = console();
  for (int row = 0; row < rows_; ++row) {
    // Rows below the text are padded with blanks to the full width, so earlier screen content is
    // overwritten.
    std::string s = top_ + row < total() ? lines_[top_ + row].text : std::string();
    s.resize(width_, ' ');
    con.dispOutAt(t_ + row, l_, s, con.attr(term::Standard));
  }
}

std::string MemoViewer::run(std::string_view original) {
  Console& con = console();
  for (;;) {
    paint();
    con.setPos(t_ + (line_ - top_), l_ + col_);
    int k = con.inkey(0.0);
    if (k == key::Esc) return std::string(original);
    if (k == key::CtrlW) {
      std::string out;
      for (int i = 0; i < total(); ++i) {
        out += lines_[i].text;
        // The separator goes only between lines, never after the last one.
        if (i + 1 < total()) out += lines_[i].wrapped ? std::string("\x8D\n") : rt().set.eol;
      }
      return out;
    }
    if (auto fn = con.keys().getKey(k)) {
      fn.runBare();  // MEMOEDIT passes its hot keys no arguments
      continue;
    }
    // Every key handled below indexes `lines_`.
    if (total() == 0) continue;
    switch (k) {
      case key::Down:
        // Reading mode: the text scrolls under a cursor that sits on the bottom row.
        if (fits()) {
          line_ = std::min(line_ + 1, total() - 1);
        } else {
          top_ = std::min(top_ + 1, maxTop());
          line_ = top_ + rows_ - 1;
        }
        break;
      case key::Up:
        if (fits()) {
          line_ = std::max(line_ - 1, 0);
        } else {
          top_ = std::max(top_ - 1, 0);
          line_ = top_;
        }
        break;
      case key::PgDn:
        // A page is one row less than the window, so one line stays in view; the window moves only
        // when the cursor would leave it.
        line_ = std::min(line_ + rows_ - 1, total() - 1);
        if (line_ > top_ + rows_ - 1) top_ = std::min(line_ - rows_ + 1, maxTop());
        break;
      case key::PgUp:
        line_ = std::max(line_ - (rows_ - 1), 0);
        if (line_ < top_) top_ = line_;
        break;
      case key::CtrlPgDn:
        line_ = total() - 1;
        // `col_` never exceeds the last window column, even on a line that fills the width.
        col_ = std::min(lineLen(line_), width_ - 1);
        top_ = maxTop();
        break;
      case key::CtrlPgUp:
        line_ = top_ = col_ = 0;
        break;
      case key::CtrlHome:
        // Ctrl+Home goes to the top of the window, not to the start of the text.
        line_ = top_;
        col_ = 0;
        break;
      case key::Home: col_ = 0; break;
      case key::End: col_ = std::min(lineLen(line_), width_ - 1); break;
      case key::Left: case key::BS: col_ = std::max(col_ - 1, 0); break;
      case key::Right: col_ = std::min(col_ + 1, width_ - 1); break;
      case key::Enter:
        if (line_ + 1 < total()) {
          ++line_;
          if (line_ > top_ + rows_ - 1) top_ = line_ - rows_ + 1;
        }
        col_ = 0;
        break;
      case key::CtrlRight: {
        const std::string& s = lines_[line_].text;
        int c = col_;
        while (c < static_cast<int>(s.size()) && !isBlank(s[c])) ++c;
        while (c < static_cast<int>(s.size()) && isBlank(s[c])) ++c;
        if (c < static_cast<int>(s.size())) col_ = c;
        break;
      }
      case key::CtrlLeft: {
        const std::string& s = lines_[line_].text;
        // `col_` may lie past a shorter line's end after a vertical move, so it is clamped before
        // the scan.
        int c = std::min(col_, static_cast<int>(s.size()));
        while (c > 0 && isBlank(s[c - 1])) --c;
        while (c > 0 && !isBlank(s[c - 1])) --c;
        col_ = c;
        break;
      }
      default:
        break;  // read-only: letters, Del, Ins, Ctrl+Y, function keys do nothing
    }
  }
}

}  // namespace

// The text itself is passed as the original, so Esc hands it back unchanged.
std::string memoView(std::string_view text, int top, int left, int bottom, int right) {
  MemoViewer v(text, top, left, bottom, right);
  return v.run(text);
}

}  // namespace xb::ui
