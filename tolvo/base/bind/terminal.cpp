/*
 * Maps each tolvo::con operation onto the one xb::Console that c() returns, plus the platform's
 * font and clipboard services. Most functions only forward their arguments. A few translate them
 * on the way: frame picks a border style, fill builds a border string, inkey turns its mask and
 * wait into the console's forms, and hot keys become console callbacks. Saved key bindings travel
 * in an opaque KeySet.
 */
#include "tolvo/base/bind/terminal.h"

#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/platform.h"
#include "xbase/term/console.h"

namespace tolvo::con {

namespace {
xb::Console& c() { return xb::console(); }
}  // namespace

std::string color() { return c().setColor(); }
std::string setColor(std::string_view colour) { return c().setColor(colour); }
void say(int row, int col, std::string_view text) { c().say(row, col, text); }
void say(int row, int col, std::string_view text, std::string_view colour) {
  c().say(row, col, text, colour);
}
void clear(int top, int left, int bottom, int right) { c().clear(top, left, bottom, right); }
void frame(int top, int left, int bottom, int right, bool twoLines) {
  c().dispBox(top, left, bottom, right, twoLines ? xb::term::B_DOUBLE : xb::term::B_SINGLE);
}
void fill(int top, int left, int bottom, int right, char ch) {
  // The border string is nine copies of CH, so the frame and the interior alike get CH.
  c().dispBox(top, left, bottom, right, std::string(9, ch));
}
std::string save(int top, int left, int bottom, int right) {
  return c().saveScreen(top, left, bottom, right);
}
void restore(int top, int left, int bottom, int right, const std::string& bytes) {
  c().restScreen(top, left, bottom, right, bytes);
}
std::string saveAll() { return c().saveScreen(); }
void restoreAll(const std::string& bytes) { c().restScreen(bytes); }
void cls() { c().cls(); }
void setPos(int row, int col) { c().setPos(row, col); }
int row() { return c().row(); }
int col() { return c().col(); }
int maxRow() { return c().maxRow(); }
int maxCol() { return c().maxCol(); }
int setCursor(int shape) { return c().setCursor(shape); }
int cursor() { return c().cursor(); }

void tone(double freq, double ticks) { c().tone(freq, ticks); }

int inkey(double seconds, int mask) {
  // Any negative mask becomes an empty optional, which lets the console apply SET EVENTMASK.
  const std::optional<int> m = mask < 0 ? std::nullopt : std::optional<int>(mask);
  // With no timeout the console does not wait: inkey(0) returns at once, inkey(-1) passes 0.0 and
  // waits forever, and inkey(0.4) waits up to 0.4 seconds.
  if (seconds == 0) return c().inkey(m);
  // The console's INKEY(0) waits without limit.
  return c().inkey(seconds < 0 ? 0.0 : seconds, m);
}
int lastKey() { return c().lastKey(); }
void setLastKey(int k) { c().keys().setLastKey(k); }
// Writes the runtime setting directly rather than going through the console.
int setEventMask(int mask) {
  const int old = xb::rt().set.eventmask;
  xb::rt().set.eventmask = mask;
  return old;
}
void stuff(const std::vector<int>& codes) { c().keys().stuff(codes); }
void stuffText(std::string_view text) { c().keys().stuffText(text); }
void clearTypeahead() { c().clearTypeahead(); }

bool isColor() {
  // The terminal layer has no colour query yet: a backend that calls itself monochrome
  // is the one without colours.
  return xb::lower(c().backend().description()).find("mono") == std::string::npos;
}

// Only the backend kind "stream" counts as non-interactive.
bool interactive() { return c().backend().kind() != "stream"; }
void boxLine(std::string_view text) { c().boxLine(text); }

void setMode(int rows, int cols) { c().setMode(rows, cols); }
int fontHeight() {
  const auto s = xb::platform().font().size();
  // Gives 0 when the platform reports no font size.
  return s ? s->height : 0;
}
int fontWidth() {
  const auto s = xb::platform().font().size();
  return s ? s->width : 0;
}
// The platform takes width first, so the arguments are swapped here.
void setFont(int height, int width) { xb::platform().font().resize({width, height}); }
std::string description() { return c().backend().description(); }

void setKey(int code, HotKey action) {
  if (!action) {
    c().keys().setKey(code, {});
    return;
  }
  // The console passes three arguments to a hot key; a plain C++ action ignores them. The action
  // is captured by value.
  c().keys().setKey(code, [action](const std::string&, int, const std::string&) { action(); });
}

void setKeyRoutine(int code, std::string_view routine) {
  // A name of blanks only counts as empty and frees the key.
  if (xb::alltrimView(routine).empty()) c().keys().setKey(code, {});
  else c().keys().setKey(code, xb::term::HotKey::routine(routine));
}

std::string keyRoutine(int code) { return c().keys().getKey(code).routineName(); }

// Wraps the console's HotKeys so that the header can keep the type opaque behind SavedKeys.
class KeySet {
 public:
  explicit KeySet(xb::term::HotKeys keys) : keys(std::move(keys)) {}
  xb::term::HotKeys keys;
};

SavedKeys saveKeys() { return std::make_shared<const KeySet>(c().keys().saveSetKeys()); }

void restoreKeys(const SavedKeys& keys) {
  // A null SavedKeys restores an empty set, removing every binding.
  c().keys().restSetKeys(keys ? keys->keys : xb::term::HotKeys{});
}

std::string clipboard() { return xb::platform().clipboard().get(); }
void setClipboard(std::string_view text) { xb::platform().clipboard().set(std::string(text)); }
// Pasted text is typed as it is: a ";" in it stays a semicolon.
void pasteClipboard() { c().keys().stuffText(clipboard()); }

}  // namespace tolvo::con
