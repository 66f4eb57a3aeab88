// MEMOEDIT(text, top, left, bottom, right, .F.): a read-only viewer of a text (a memo) in a
// window, word-wrapped to the window width, moved with the cursor keys; Esc leaves.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xb::ui {

// Returns TEXT unchanged when left with Esc. The code 23 arriving from the keyboard buffer
// (Ctrl+W / Ctrl+End) ends it as a save: the text rebuilt from its lines, the runtime's
// newline between lines and 0x8D 0x0A at every wrap point.
std::string memoView(std::string_view text, int top, int left, int bottom, int right);

// The window lines of TEXT for a window WIDTH cells wide: each line, and whether it ends at
// a wrap point (true) or at a line end of the text (false).
struct MemoLine {
  std::string text;
  bool wrapped = false;
};
std::vector<MemoLine> wrapMemo(std::string_view text, int width);

}  // namespace xb::ui
