/*
 * Builds and runs a modal message box. alertLines splits the message into display lines: a ";"
 * starts a new line, and long lines wrap at a blank. alert sizes a single-line frame from the
 * widest line and the button row, centres it, and saves the screen beneath it. It then draws the
 * text and buttons and loops on keys until a choice is made. Finally it restores the screen, the
 * cursor position and the cursor shape.
 */
#include "xbase/ui/alert.h"

#include <algorithm>

#include "xbase/core/text.h"
#include "xbase/term/console.h"

namespace xb::ui {

std::vector<std::string> alertLines(std::string_view message, int cols) {
  // Lines wider than three quarters of the usable width wrap at a blank; a run without
  // blanks stays whole up to the usable width and is cut beyond it.
  const size_t usable = static_cast<size_t>(std::max(cols - 4, 1));
  // For cols 80: usable = 76, so lines longer than 57 characters wrap.
  const size_t wrapAt = usable * 3 / 4;
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t semi = message.find(';', start);
    std::string_view line = message.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    while (line.size() > wrapAt) {
      // The search covers wrapAt+1 characters, so a blank sitting right at wrapAt still lets out a
      // line of exactly wrapAt characters.
      size_t blank = line.substr(0, wrapAt + 1).find_last_of(' ');
      if (blank == std::string_view::npos || blank == 0) {
        // With no blank at all, find gives npos, so the cut falls at the usable width.
        size_t len = std::min(line.find(' '), usable);
        out.emplace_back(line.substr(0, len));
        line.remove_prefix(std::min(line.size(), len));
      } else {
        out.emplace_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
      }
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    // An empty segment after the first output line is dropped, so "a;;b" gives two lines; an empty
    // message still gives one empty line.
    if (!line.empty() || out.empty()) out.emplace_back(line);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

int alert(std::string_view message, const std::vector<std::string>& given, std::string_view boxColor,
          std::string_view selectedColor) {
  // A box without buttons still needs a way out.
  const std::vector<std::string> buttons = given.empty() ? std::vector<std::string>{"Ok"} : given;
  Console& con = console();
  const int rows = con.maxRow() + 1, cols = con.maxCol() + 1;
  const term::Attr boxAttr = term::colorToAttr(boxColor), selAttr = term::colorToAttr(selectedColor);
  const std::vector<std::string> lines = alertLines(message, cols);
  {
    std::string line;
    for (const auto& l : lines) line += (line.empty() ? "" : " ") + l;
    con.boxLine(line);
  }
  const int wrapAt = (cols - 4) * 3 / 4;

  int width = 0;
  for (auto& l : lines) width = std::max(width, static_cast<int>(l.size()));
  // A single short line gets up to 4 columns of padding, capped at wrapAt.
  if (lines.size() == 1 && width < wrapAt) width = std::min(width + 4, wrapAt);
  int buttonsWidth = 0;
  // Each button counts its text, the blank on each side of it and a two-column gap.
  for (auto& b : buttons) buttonsWidth += static_cast<int>(b.size()) + 4;
  width = std::max(width, buttonsWidth);

  const int n = static_cast<int>(lines.size());
  // The box has n+4 rows: the frame, n text rows, a blank row, the button row and the frame. For
  // rows 25 and n 2: top 9, bottom 14.
  const int top = (rows - n - 4) / 2, bottom = top + n + 3;
  const int left = (cols - width - 4) / 2, right = left + width + 3;

  const int savedRow = con.row(), savedCol = con.col();
  const int savedShape = con.setCursor(term::CursorNone);
  // This is taken before anything is drawn, so restScreen below puts back exactly what the box
  // covered.
  const std::string under = con.saveScreen(top, left, bottom, right);

  con.dispBoxAttr(top, left, bottom, right, term::B_SINGLE, boxAttr);
  con.clear(top + 1, left + 1, bottom - 1, right - 1, boxAttr);
  for (int i = 0; i < n; ++i) {
    int len = static_cast<int>(lines[i].size());
    // (width-len+1)/2 puts the odd spare column on the left.
    con.dispOutAt(top + 1 + i, left + 2 + (width - len + 1) / 2, lines[i], boxAttr);
  }
  std::vector<int> at;
  int x = left + 3 + (width - buttonsWidth) / 2;
  for (auto& b : buttons) {
    at.push_back(x);
    x += static_cast<int>(b.size()) + 4;
  }
  auto drawButtons = [&](int selected) {
    for (size_t i = 0; i < buttons.size(); ++i)
      con.dispOutAt(bottom - 1, at[i], " " + buttons[i] + " ", static_cast<int>(i) == selected ? selAttr : boxAttr);
  };

  int selected = 0, choice = -1;
  const int count = static_cast<int>(buttons.size());
  while (choice < 0) {
    drawButtons(selected);
    con.setPos(savedRow, savedCol);
    int k = con.inkey(0.0);
    switch (k) {
      case key::Esc: choice = 0; break;
      // count is never zero here, because an empty button list was replaced by "Ok", so Enter
      // returns selected+1.
      case key::Enter: case key::Space: choice = count > 0 ? selected + 1 : 0; break;
      case key::Right: case key::Tab: if (count) selected = (selected + 1) % count; break;
      case key::Left: case key::ShiftTab: if (count) selected = (selected + count - 1) % count; break;
      default:
        // Printable keys pick the first button whose initial matches, ignoring case; any other key
        // just loops again.
        if (k > 32 && k < 256) {
          char c = upperChar(static_cast<char>(k));
          for (int i = 0; i < count; ++i)
            if (!buttons[i].empty() && upperChar(buttons[i][0]) == c) {
              choice = i + 1;
              break;
            }
        }
        break;
    }
  }
  con.restScreen(top, left, bottom, right, under);
  con.setPos(savedRow, savedCol);
  con.setCursor(savedShape);
  return choice;
}

}  // namespace xb::ui
