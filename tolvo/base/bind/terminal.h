// The console as the tools module's screens use it: the few operations of the terminal layer
// that the boxes and dialogs need, in the engine's own terms (@ SAY, @ CLEAR TO, @ TO,
// SAVESCREEN, INKEY, KEYBOARD, TONE). One place binds them to xbase/term.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/term/keys.h"

namespace tolvo::con {

// Key and event codes are the keyboard layer's own.
namespace key = ::xb::key;
constexpr int kMaskKeyboard = key::MaskKeyboard;  // SET EVENTMASK: keyboard events only
constexpr int kMaskAll = key::MaskAll;            // keyboard and mouse

std::string color();                         // current colour string
std::string setColor(std::string_view c);    // returns the previous one
void say(int row, int col, std::string_view text);
void say(int row, int col, std::string_view text, std::string_view colour);
void clear(int top, int left, int bottom, int right);   // @ t,l CLEAR TO b,r (current colour)
void frame(int top, int left, int bottom, int right, bool twoLines = false);  // @ t,l TO b,r
void fill(int top, int left, int bottom, int right, char ch);  // whole region, frame included
std::string save(int top, int left, int bottom, int right);
void restore(int top, int left, int bottom, int right, const std::string& bytes);
std::string saveAll();
void restoreAll(const std::string& bytes);
void cls();
void setPos(int row, int col);
int row();
int col();
int maxRow();
int maxCol();
int setCursor(int shape);  // 0 none, 1 normal; returns the previous shape
int cursor();

void tone(double freq, double ticks);
// INKEY: SECONDS < 0 waits forever, 0 does not wait; MASK -1 uses SET EVENTMASK.
int inkey(double seconds, int mask = -1);
int lastKey();
void setLastKey(int k);
int setEventMask(int mask);  // returns the previous one
// KEYBOARD: empties the buffer, then puts the codes one by one, as they are. Keys the
// terminal has delivered and the screen has not read yet (the rest of a scanned code) stay
// and come after them.
void stuff(const std::vector<int>& codes);
// The same with the bytes of a CP850 text as keys (0..255, no ";" for Enter): how a hot key
// types a code or a name into the active field.
void stuffText(std::string_view text);
void clearTypeahead();
bool isColor();
// False when no person can answer (the stream backend of an unattended run).
bool interactive();
// A message box's text as one plain output line when nobody sees the screen (Console::boxLine).
void boxLine(std::string_view text);

// Screen mode and console font.
void setMode(int rows, int cols);
int fontHeight();
int fontWidth();
void setFont(int height, int width);
std::string description();  // the terminal's description ("GUI" in a windowed console)

// Hot keys (SETKEY). An empty action removes the binding.
using HotKey = std::function<void()>;
void setKey(int code, HotKey action);
// Binds CODE to the routine ROUTINE by its name in the function table, as the subsystems
// hand keys to each other (F1 to "LAB8", F12 to "MIRA_MEMO", 29 to "PUT_ARROBA"): when the
// key is pressed in a wait state the routine gets the waiting routine's name, its line and
// the active field's variable name. An empty name removes the binding.
void setKeyRoutine(int code, std::string_view routine);
// SETKEY(code) read back: the routine's name, "" when the key is free or runs a C++ action.
std::string keyRoutine(int code);
// Every binding at once, to give a caller its own keys back after a screen rebound them.
class KeySet;
using SavedKeys = std::shared_ptr<const KeySet>;
SavedKeys saveKeys();
void restoreKeys(const SavedKeys& keys);

// Clipboard.
std::string clipboard();
void setClipboard(std::string_view text);
void pasteClipboard();  // the clipboard's text into the keyboard buffer as keystrokes

}  // namespace tolvo::con
