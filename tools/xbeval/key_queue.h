// The keys a session types at the running screen (PRESS), and how a screen is printed
// (SCREEN, and SNAP items of the queue that print it while a routine waits).
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/xbeval/evaluator.h"
#include "xbase/term/screen.h"

namespace xbeval {

// The person at the keyboard, as a script: key codes to type at the next screens that wait,
// in order, with SNAP items among them. The keys are not the program's type-ahead: KEYBOARD
// and the stuffers leave them, as they leave what a person has already typed.
class KeyQueue {
 public:
  struct Item {
    int code = 0;
    bool snap = false;     // print the screen instead of typing a key
    bool colours = false;  // ... with its colours
  };
  void add(const Item& item) { items_.push_back(item); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  // The next key for a screen that waits. SNAP items on the way print SCREEN through
  // print, one after the other; nothing when no key is left.
  std::optional<int> next(const xb::term::Screen& screen);

  // Where SNAP prints (standard output unless a test or the terminal takes the lines).
  std::function<void(const std::string&)> print;
  // How screens are printed (as values are: see Shown).
  Shown shown = Shown::Escaped;

 private:
  std::deque<Item> items_;
};

// The session's queue (startSession empties it).
KeyQueue& keyQueue();

// The items of PRESS: key names (ENTER, ESC, F3, CTRL_HOME, ALT_C, the engine's K_ names
// with or without their K_), SNAP and SNAP COLOR, and expressions: a number is one key
// code, a text one key per byte (0..255, CHR(29) the scanner's group separator).
std::vector<KeyQueue::Item> pressItems(std::string_view rest);

// The screen's rows, one line each shown as HOW says and trailing blanks left off; in UTF-8
// the box routines' cells go through code page 437, as the terminal shows them. With
// COLOURS each line goes on with a tab and the colour runs of the whole row: the column
// where each run starts and its colour, "0:W/N 4:GR+/R 76:W/N".
std::string screenDump(const xb::term::Screen& s, bool colours, Shown how = Shown::Escaped);

}  // namespace xbeval
