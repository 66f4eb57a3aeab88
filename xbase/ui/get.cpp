/*
 * Connects entry fields to their variables and keeps each field's edit buffer in step with them.
 * The `GetVar` builders wrap a memory variable or a caller's C++ storage in a getter/setter pair,
 * and `Condition` prefers a callback, then a compiled text, else true. A `Get` builds its
 * `EditBuffer` from `varGet()`. `setFocus` also stores the value as `original_`. `assign` writes
 * the typed value back. `killFocus`, `reset` and `undo` rebuild the buffer afresh.
 */
#include "xbase/ui/get.h"

#include <algorithm>

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/term/console.h"

namespace xb::ui {

// The name is upper-cased once and captured by value; each read looks the variable up again, so
// one released after the field was made throws `noVariable` on the next read.
GetVar memvarRef(std::string_view name) {
  std::string n = upper(name);
  return GetVar{n,
                [n] {
                  Value* v = memvars().find(n);
                  if (!v) throw noVariable(n);
                  return *v;
                },
                [n](const Value& v) { memvars().assign(n, v); }};
}

// This builder and the ones below capture the caller's storage by reference, so that storage must
// outlive the returned `GetVar`.
GetVar valueRef(Value& v, std::string_view name) {
  return GetVar{upper(name), [&v] { return v; }, [&v](const Value& x) { v = x; }};
}

GetVar textRef(std::string& s, std::string_view name) {
  return GetVar{upper(name), [&s] { return Value::text(s); }, [&s](const Value& x) { s = x.str; }};
}

// Width and decimals are fixed when the field is made and shape every read; the setter keeps only
// the number.
GetVar numberRef(double& n, int width, int dec, std::string_view name) {
  return GetVar{upper(name), [&n, width, dec] { return Value::number(n, width, dec); },
                [&n](const Value& x) { n = x.num; }};
}

// The cast truncates toward zero: 3.7 is stored as 3, -3.7 as -3.
GetVar intRef(int& n, int width, std::string_view name) {
  return GetVar{upper(name), [&n, width] { return Value::number(n, width, 0); },
                [&n](const Value& x) { n = static_cast<int>(x.num); }};
}

GetVar logicalRef(bool& b, std::string_view name) {
  return GetVar{upper(name), [&b] { return Value::logical(b); }, [&b](const Value& x) { b = x.log; }};
}

GetVar dateRef(int32_t& julian, std::string_view name) {
  return GetVar{upper(name), [&julian] { return Value::date(julian); },
                [&julian](const Value& x) { julian = x.jd; }};
}

Condition::Condition(std::string_view text) {
  // VALID texts come either bare or as a block text "{|| ... }" built at run time.
  if (!alltrimView(text).empty()) expr_ = compileBlockText(text);
}

// A callback wins over an expression; a condition holding neither counts as true.
bool Condition::operator()() const {
  if (fn_) return fn_();
  if (expr_.valid()) return expr_.evalLogical();
  return true;
}

Get::Get(int row, int col, GetVar var, std::string_view picture, Condition valid, Condition when,
         term::Attr unselected, term::Attr active)
    : row_(row), col_(col), var_(std::move(var)), name_(upper(var_.name)), picture_(picture),
      valid_(std::move(valid)), when_(std::move(when)), unsel_(unselected), active_(active) {
  buf_ = EditBuffer(varGet(), picture_, rt().set);
}

// @S counts only when it is positive and shorter than the text: text of 20 with @S8 gives 8, with
// @S30 gives 20.
int Get::width() const {
  int len = static_cast<int>(buf_.text().size());
  int s = buf_.picture().scroll;
  return (s > 0 && s < len) ? s : len;
}

void Get::display() const {
  Console& con = console();
  std::string shown;
  int w = width();
  if (focus_) {
    // With the focus only the scrolled window of the buffer is drawn, starting at its scroll
    // offset.
    shown = buf_.text().substr(buf_.scrollOffset(w), w);
    con.dispOutAt(row_, col_, shown, active_);
    return;
  }
  // Away from the focus the field shows its variable; @Z blanks a zero.
  Value v = varGet();
  EditBuffer view(v, picture_, rt().set);
  shown = view.text().substr(0, w);
  // Blanking a zero applies only away from the focus, to a numeric field with @Z.
  if (view.type() == 'N' && view.picture().zeroBlank && v.num == 0) shown.assign(w, ' ');
  con.dispOutAt(row_, col_, shown, unsel_);
}

void Get::placeCursor() const {
  int w = width();
  // The cursor column is relative to the scrolled window, not to the start of the text.
  console().setPos(row_, col_ + buf_.pos() - buf_.scrollOffset(w));
}

bool Get::setFocus() {
  // A field that already has the focus keeps its buffer and `original_`; only the exit state is
  // cleared.
  if (focus_) {
    exitState = GetExit::None;
    return false;
  }
  // This snapshot is what `undo` restores on Esc or Ctrl+U.
  original_ = varGet();
  buf_ = EditBuffer(original_, picture_, rt().set);
  focus_ = true;
  exitState = GetExit::None;
  return true;
}

void Get::killFocus() {
  focus_ = false;
  buf_ = EditBuffer(varGet(), picture_, rt().set);
}

void Get::assign() {
  // The current value is passed as the original so the result keeps its type and a text keeps any
  // tail beyond the picture.
  varPut(buf_.value(varGet()));
}

void Get::updateBuffer() { buf_.reload(varGet()); }

void Get::reset() { buf_ = EditBuffer(varGet(), picture_, rt().set); }

void Get::undo() {
  Value now = varGet();
  // The variable is written back only when some part differs, so the setter is not run for
  // nothing.
  bool same = now.type == original_.type && now.str == original_.str && now.num == original_.num &&
              now.log == original_.log && now.jd == original_.jd;
  if (!same) varPut(original_);
  buf_ = EditBuffer(original_, picture_, rt().set);
}

}  // namespace xb::ui
