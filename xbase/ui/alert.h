// The alert box the default error handler shows on a full-screen terminal: the message
// centred in a single-line frame, a row of buttons, one of them selected.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xb::ui {

// Shows MESSAGE (";" starts a new line; long lines are wrapped at a blank) with BUTTONS and
// waits for a choice: the chosen button from 1, or 0 when Esc closed the box (no buttons:
// a single "Ok"). The screen
// under the box, the cursor position and its shape are restored afterwards.
int alert(std::string_view message, const std::vector<std::string>& buttons,
          std::string_view boxColor = "W+/R", std::string_view selectedColor = "W+/B");

// The message lines as the box shows them, for a screen COLS wide.
std::vector<std::string> alertLines(std::string_view message, int cols);

}  // namespace xb::ui
