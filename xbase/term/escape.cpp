/*
 * Turns what a terminal sends after ESC into the engine's key codes. escapeComplete tells the
 * reader when enough bytes have arrived. decodeEscape then splits the text into an introducer ('['
 * for CSI, 'O' for SS3), the parameters and a final byte. The xterm modifier parameter becomes a
 * Mod, and the final byte, or the number before '~', picks a Row of codes, a function-key number
 * or a keypad key. A lone character after ESC is read as Alt with that key.
 */
#include "xbase/term/escape.h"

#include <cstdlib>
#include <string>

#include "xbase/term/keys.h"

namespace xb::term {
namespace {

enum Mod { Plain, Shift, Alt, Ctrl };

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
Mod modOf(int param) {
  // Only one modifier is kept, checked Ctrl first, then Alt, then Shift: parameter 6 (Shift+Ctrl)
  // gives bits 5 and so Ctrl, while 1, or 0 when no parameter was sent, gives Plain.
  int bits = param > 1 ? param - 1 : 0;
  if (bits & 4) return Ctrl;
  if (bits & 2) return Alt;
  if (bits & 1) return Shift;
  return Plain;
}

// Codes of a key for each modifier: plain, shift, alt, ctrl.
struct Row {
  int plain, shift, alt, ctrl;
  int get(Mod m) const { return m == Shift ? shift : m == Alt ? alt : m == Ctrl ? ctrl : plain; }
};

constexpr Row UpRow{key::Up, key::Up, key::AltUp, key::CtrlUp};
constexpr Row DownRow{key::Down, key::Down, key::AltDown, key::CtrlDown};
constexpr Row RightRow{key::Right, key::Right, key::AltRight, key::CtrlRight};
constexpr Row LeftRow{key::Left, key::Left, key::AltLeft, key::CtrlLeft};
constexpr Row HomeRow{key::Home, key::Home, key::AltHome, key::CtrlHome};
constexpr Row EndRow{key::End, key::End, key::AltEnd, key::CtrlEnd};
constexpr Row PgUpRow{key::PgUp, key::PgUp, key::AltPgUp, key::CtrlPgUp};
constexpr Row PgDnRow{key::PgDn, key::PgDn, key::AltPgDn, key::CtrlPgDn};
constexpr Row InsRow{key::Ins, key::Ins, 418, key::CtrlIns};
constexpr Row DelRow{key::Del, key::Del, 419, key::CtrlDel};

// F1..F12 with a modifier.
int functionKey(int n, Mod m) {
  if (n == 11 || n == 12) {
    static constexpr int Base[4] = {key::F11, key::ShiftF11, key::AltF11, key::CtrlF11};
    // F11 and F12 sit apart from F1..F10, so they count down from a base of their own: Ctrl+F12 is
    // CtrlF11 - 1 = -45.
    return Base[m] - (n - 11);
  }
  static constexpr int First[4] = {0, key::ShiftF1, key::AltF1, key::CtrlF1};
  // Plain F2..F10 run -1..-9 while F1 is 28, so only n == 1 needs its own case: n = 5 gives 1 - 5
  // = -4, which is F5.
  if (m == Plain) return n == 1 ? key::F1 : 1 - n;
  return First[m] - (n - 1);
}

// Letter finals shared by CSI and SS3: arrows, Home, End, F1..F4.
std::optional<int> letterKey(char final, Mod m) {
  switch (final) {
    case 'A': return UpRow.get(m);
    case 'B': return DownRow.get(m);
    case 'C': return RightRow.get(m);
    case 'D': return LeftRow.get(m);
    case 'H': return HomeRow.get(m);
    case 'F': return EndRow.get(m);
    case 'P': return functionKey(1, m);
    case 'Q': return functionKey(2, m);
    case 'R': return functionKey(3, m);
    case 'S': return functionKey(4, m);
    default: return std::nullopt;
  }
}

// CSI n ~ keys.
std::optional<int> tildeKey(int n, Mod m) {
  switch (n) {
    case 1: case 7: return HomeRow.get(m);
    case 2: return InsRow.get(m);
    case 3: return DelRow.get(m);
    case 4: case 8: return EndRow.get(m);
    case 5: return PgUpRow.get(m);
    case 6: return PgDnRow.get(m);
    // The xterm numbers skip 16 and 22, so each block is shifted on its own: 11..15 are F1..F5,
    // 17..21 are F6..F10 (17 - 11 = 6), and 23 and 24 are F11 and F12.
    case 11: case 12: case 13: case 14: return functionKey(n - 10, m);
    case 15: return functionKey(5, m);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11, m);
    case 23: case 24: return functionKey(n - 12, m);
    default: return std::nullopt;
  }
}

// The application keypad (SS3 finals); with Ctrl the operators have codes of their own.
std::optional<int> keypadKey(char final, Mod m) {
  switch (final) {
    case 'm': return m == Ctrl ? key::CtrlKpMinus : '-';
    case 'k': return m == Ctrl ? key::CtrlKpPlus : '+';
    case 'j': return m == Ctrl ? key::CtrlKpAsterisk : '*';
    case 'o': return m == Ctrl ? key::CtrlKpSlash : '/';
    case 'M': return key::Enter;
    case 'n': return '.';
    default:
      // Keypad digits are 'p'..'y' in order: 's' gives '0' + 3, the digit 3.
      if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
      return std::nullopt;
  }
}

}  // namespace

bool escapeComplete(std::string_view s) {
  if (s.empty()) return false;
  // A first byte other than '[' or 'O' is already a whole Alt+key sequence.
  if (s[0] != '[' && s[0] != 'O') return true;
  if (s.size() < 2) return false;
  if (s[0] == 'O') {
    char last = s.back();
    // SS3 may carry modifier digits before its final byte, so "O5" still waits while "O5m" is
    // complete.
    return !(last >= '0' && last <= '9');
  }
  char last = s.back();
  return last >= 0x40 && last <= 0x7E && s.size() >= 2;
}

std::optional<int> decodeEscape(std::string_view s) {
  if (s.empty()) return key::Esc;
  if (s.size() == 1) {
    // ESC + key: Alt with that key.
    char c = s[0];
    if (int alt = key::altLetter(c)) return alt;
    if (c >= '1' && c <= '9') return key::Alt1 + (c - '1');
    if (c == '0') return key::Alt0;
    if (c == '\r') return key::AltEnter;
    if (c == 127 || c == 8) return key::AltBS;
    return std::nullopt;
  }
  char introducer = s[0];
  char final = s.back();
  // Everything between the introducer and the final byte: "[1;5A" gives "1;5".
  std::string params(s.substr(1, s.size() - 2));
  if (introducer == 'O') {
    Mod m = params.empty() ? Plain : modOf(std::atoi(params.c_str()));
    if (auto k = letterKey(final, m)) return k;
    return keypadKey(final, m);
  }
  if (introducer != '[') return std::nullopt;
  // Parameters "n" or "n;m".
  int first = 0, mod = 1;
  size_t semi = params.find(';');
  if (!params.empty()) first = std::atoi(params.substr(0, semi).c_str());
  // Without a ';' the modifier stays 1 (Plain). "15;2~" gives first 15 and mod 2, which is Shift,
  // so the result is functionKey(5, Shift) = ShiftF1 - 4 = -14.
  if (semi != std::string::npos) mod = std::atoi(params.substr(semi + 1).c_str());
  Mod m = modOf(mod);
  if (final == '~') return tildeKey(first, m);
  if (final == 'Z') return key::ShiftTab;
  // Modified keypad operators can also arrive as CSI, such as "[1;5m" for Ctrl with keypad minus.
  if (final == 'm' || final == 'k' || final == 'j' || final == 'o') return keypadKey(final, m);
  return letterKey(final, m);
}

}  // namespace xb::term
