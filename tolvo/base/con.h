// The console as the tools module's screens use it: the few operations of the terminal layer
// that the boxes and dialogs need, in the engine's own terms (@ SAY, @ CLEAR TO, @ TO,
// SAVESCREEN, INKEY, KEYBOARD, TONE). One place binds them to xbase/term.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvo::con {

constexpr int kMaskKeyboard = 128;  // SET EVENTMASK: keyboard events only
constexpr int kMaskAll = 255;       // keyboard and mouse

// Key codes the module handles.
namespace key {
constexpr int Enter = 13, Esc = 27, Up = 5, Down = 24, BS = 8, F1 = 28, ShiftF1 = -10,
              AltC = 302, CtrlKpMinus = 398, CtrlKpPlus = 400, MouseMove = 1001,
              RightDown = 1004, WheelFwd = 1014, WheelBack = 1015;
}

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
// KEYBOARD: empties the buffer, then puts the codes.
void stuff(const std::vector<int>& codes);
void clearTypeahead();
bool isColor();
// False when no person can answer (the stream backend of an unattended run).
bool interactive();

// Screen mode and console font.
void setMode(int rows, int cols);
int fontHeight();
int fontWidth();
void setFont(int height, int width);
std::string description();  // the terminal's description ("GUI" in a windowed console)

// Hot keys (SETKEY). An empty action removes the binding.
using HotKey = std::function<void()>;
void setKey(int code, HotKey action);

// Clipboard.
std::string clipboard();
void setClipboard(std::string_view text);
void pasteClipboard();  // the clipboard's text into the keyboard buffer as keystrokes

}  // namespace tolvo::con
