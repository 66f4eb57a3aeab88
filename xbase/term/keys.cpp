/*
 * Holds the lookups behind the key codes: the Alt code of a letter, the event-mask bit a code
 * belongs to, and a readable name for a code.
 */
#include "xbase/term/keys.h"

#include <fmt/format.h>

namespace xb::key {

int altLetter(char c) {
  // Alt+letter codes follow the PC keyboard's scan codes, not the alphabet.
  static constexpr int Codes[26] = {AltA, AltB, AltC, AltD, AltE, AltF, AltG, AltH, AltI,
                                    AltJ, AltK, AltL, AltM, AltN, AltO, AltP, AltQ, AltR,
                                    AltS, AltT, AltU, AltV, AltW, AltX, AltY, AltZ};
  // Upper and lower case share one code, so 'c' and 'C' both give AltC. The 0 returned for
  // anything else lets callers test the result as a boolean.
  if (c >= 'a' && c <= 'z') return Codes[c - 'a'];
  if (c >= 'A' && c <= 'Z') return Codes[c - 'A'];
  return 0;
}

int eventClass(int code) {
  switch (code) {
    case MouseMove: case MMoveLeftDown: case MMoveRightDown: case MMoveMiddleDown:
    case NcMouseMove:
      return MaskMove;
    case LButtonDown: case LDblClick: return MaskLDown;
    case LButtonUp: return MaskLUp;
    case RButtonDown: case RDblClick: return MaskRDown;
    case RButtonUp: return MaskRUp;
    case MButtonDown: case MButtonUp: case MDblClick: return MaskMiddle;
    case WheelForward: case WheelBackward: return MaskWheel;
    // Every code not listed as a mouse event, negative function-key codes included, counts as a
    // keyboard event.
    default: return MaskKeyboard;
  }
}

std::string keyName(int code) {
  struct Named { int code; const char* name; };
  static constexpr Named Table[] = {
      {Esc, "Esc"}, {Enter, "Enter"}, {Tab, "Tab"}, {BS, "BS"}, {ShiftTab, "Shift+Tab"},
      {Up, "Up"}, {Down, "Down"}, {Left, "Left"}, {Right, "Right"}, {Home, "Home"},
      {End, "End"}, {PgUp, "PgUp"}, {PgDn, "PgDn"}, {Ins, "Ins"}, {Del, "Del"},
      {CtrlLeft, "Ctrl+Left"}, {CtrlRight, "Ctrl+Right"}, {CtrlHome, "Ctrl+Home"},
      {CtrlEnd, "Ctrl+End"}, {CtrlPgUp, "Ctrl+PgUp"}, {CtrlPgDn, "Ctrl+PgDn"},
      {F1, "F1"}, {F11, "F11"}, {F12, "F12"}, {CtrlKpMinus, "Ctrl+KpMinus"},
      {CtrlKpPlus, "Ctrl+KpPlus"}, {MouseMove, "MouseMove"}, {LButtonDown, "LButtonDown"},
      {RButtonDown, "RButtonDown"}, {WheelForward, "WheelForward"},
      {WheelBackward, "WheelBackward"}};
  // The table is tried first, so a code shared by two keys takes the name listed there: 1 is both
  // Home and CtrlA and reads "Home".
  for (const auto& n : Table)
    if (n.code == code) return n.name;
  // F2..F10 are -1..-9, so 1 - code gives the key number. Shift+F1..F10 are -10..-19, so -9 -
  // (-10) = 1 gives Shift+F1.
  if (code <= -1 && code >= -9) return fmt::format("F{}", 1 - code);
  if (code <= -10 && code >= -19) return fmt::format("Shift+F{}", -9 - code);
  for (char c = 'A'; c <= 'Z'; ++c)
    if (altLetter(c) == code) return fmt::format("Alt+{}", c);
  if (code >= 32 && code < 127) return fmt::format("'{}'", static_cast<char>(code));
  return fmt::format("{}", code);
}

}  // namespace xb::key
