// Key and event codes of the engine's keyboard layer, and the event-mask bits.
// Every backend decodes what the user types into these numbers.
#pragma once
#include <string>

namespace xb::key {

constexpr int None = 0;
constexpr int Enter = 13, Esc = 27, Tab = 9, BS = 8, Space = 32;
constexpr int ShiftTab = 271, CtrlEnter = 10, CtrlBS = 127;
constexpr int Up = 5, Down = 24, Left = 19, Right = 4;
constexpr int Home = 1, End = 6, PgUp = 18, PgDn = 3, Ins = 22, Del = 7;
constexpr int CtrlLeft = 26, CtrlRight = 2, CtrlHome = 29, CtrlEnd = 23;
constexpr int CtrlPgUp = 31, CtrlPgDn = 30, CtrlUp = 397, CtrlDown = 401;
constexpr int CtrlIns = 402, CtrlDel = 403, CtrlTab = 404;
constexpr int AltUp = 408, AltDown = 416, AltLeft = 411, AltRight = 413;
constexpr int AltHome = 407, AltEnd = 415, AltPgUp = 409, AltPgDn = 417;
constexpr int AltEnter = 284, AltEsc = 257, AltBS = 270;
// Ctrl+letter is the letter's position in the alphabet.
constexpr int CtrlA = 1, CtrlC = 3, CtrlN = 14, CtrlQ = 17, CtrlT = 20, CtrlU = 21,
              CtrlW = 23, CtrlY = 25;
constexpr int F1 = 28, F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5, F7 = -6, F8 = -7,
              F9 = -8, F10 = -9, F11 = -40, F12 = -41;
constexpr int ShiftF1 = -10, ShiftF10 = -19, CtrlF1 = -20, CtrlF10 = -29, AltF1 = -30,
              AltF10 = -39;
constexpr int ShiftF11 = -42, ShiftF12 = -43, CtrlF11 = -44, CtrlF12 = -45, AltF11 = -46,
              AltF12 = -47;
constexpr int AltA = 286, AltB = 304, AltC = 302, AltD = 288, AltE = 274, AltF = 289,
              AltG = 290, AltH = 291, AltI = 279, AltJ = 292, AltK = 293, AltL = 294,
              AltM = 306, AltN = 305, AltO = 280, AltP = 281, AltQ = 272, AltR = 275,
              AltS = 287, AltT = 276, AltU = 278, AltV = 303, AltW = 273, AltX = 301,
              AltY = 277, AltZ = 300;
constexpr int Alt0 = 385, Alt1 = 376;  // Alt+1..Alt+9 are 376..384
constexpr int CtrlKpMinus = 398, CtrlKp5 = 399, CtrlKpPlus = 400, CtrlKpSlash = 405,
              CtrlKpAsterisk = 406;

// Mouse events.
constexpr int MouseMove = 1001, LButtonDown = 1002, LButtonUp = 1003, RButtonDown = 1004,
              RButtonUp = 1005, LDblClick = 1006, RDblClick = 1007, MButtonDown = 1008,
              MButtonUp = 1009, MDblClick = 1010, MMoveLeftDown = 1011,
              MMoveRightDown = 1012, MMoveMiddleDown = 1013, WheelForward = 1014,
              WheelBackward = 1015, NcMouseMove = 1016;

// Event-mask bits (INKEY's second argument, SET EVENTMASK).
constexpr int MaskMove = 1, MaskLDown = 2, MaskLUp = 4, MaskRDown = 8, MaskRUp = 16,
              MaskMiddle = 32, MaskWheel = 64, MaskKeyboard = 128, MaskAll = 255;

// Alt+letter code for 'a'..'z' / 'A'..'Z' (0 for anything else).
int altLetter(char c);
// The mask bit an event code belongs to (MaskKeyboard for every non-mouse code).
int eventClass(int code);
// Readable name of a code for logs and the demo: "F1", "Alt+C", "Esc", "'a'", "1001".
std::string keyName(int code);

}  // namespace xb::key
