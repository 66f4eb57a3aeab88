// Key sequences a terminal sends after ESC that the terminal description may not list:
// xterm-style modified keys (CSI 1;5A = Ctrl+Up, CSI 15;2~ = Shift+F5, SS3 5m = Ctrl with
// keypad minus), plain SS3/CSI keys, and Alt+key sent as ESC followed by the key.
#pragma once
#include <optional>
#include <string_view>

namespace xb::term {

// AFTER_ESC is everything the terminal sent after the ESC byte ("" when nothing followed).
// Returns the engine's key code, or nothing for a sequence that means no key we know.
std::optional<int> decodeEscape(std::string_view afterEsc);

// True when SEQ (after ESC) is a complete sequence: a lone character, "[" parameters and a
// final byte, or "O" with optional digits and a final byte.
bool escapeComplete(std::string_view afterEsc);

}  // namespace xb::term
