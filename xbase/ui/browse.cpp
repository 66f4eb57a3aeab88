#include "xbase/ui/browse.h"

#include <string>

#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/browse_view.h"
#include "xbase/ui/edit_buffer.h"
#include "xbase/ui/hot_keys.h"
#include "xbase/ui/workarea_source.h"

namespace xb::ui {

namespace {

// Frame characters of the browse: the separator row meets the sides with these.
constexpr char kSepLeft = '\xC6', kSepRight = '\xB5';
const BrowseView::Style kBrowseStyle{" ", '\xCD', ' ', true};

bool sameValue(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case VType::Text: return a.str == b.str;
    case VType::Number: return a.num == b.num;
    case VType::Date: return a.jd == b.jd;
    case VType::Logical: return a.log == b.log;
    default: return true;
  }
}

class Browser {
 public:
  Browser(int t, int l, int b, int r, WorkArea& a)
      : t_(t), l_(l), b_(b), r_(r), a_(a), src_(a), con_(console()),
        std_(con_.attr(term::Standard)), enh_(con_.attr(term::Enhanced)),
        view_(t + 2, l + 1, b - 1, r - 1, src_, fieldColumns(a), kBrowseStyle, std_, enh_) {}

  void run();

 private:
  void drawFrame();
  void status();
  // Edits the current cell; FIRST is the typed key that started it (0 for Enter).
  // Returns a key the browse must still act on (Up, Down, PgUp, PgDn), else 0.
  int edit(int first);
  bool store(const Value& v, int field);
  void enterAppend();
  void leaveAppend();

  int t_, l_, b_, r_;
  WorkArea& a_;
  WorkAreaSource src_;
  Console& con_;
  term::Attr std_, enh_;
  BrowseView view_;
  bool append_ = false;    // on the row below the last record
  bool appended_ = false;  // ... and a record was added there
};

void Browser::drawFrame() {
  con_.dispBoxAttr(t_, l_, b_, r_, term::B_DOUBLE_SINGLE, std_);
  con_.dispOutAtBox(t_ + 3, l_, std::string(1, kSepLeft), std_);
  con_.dispOutAtBox(t_ + 3, r_, std::string(1, kSepRight), std_);
}

void Browser::status() {
  const int inner = r_ - 1;  // the status line's own right edge
  std::string line(r_ - l_ - 1, ' ');
  auto put = [&](int col, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      int at = col - (l_ + 1) + static_cast<int>(i);
      if (at >= 0 && at < static_cast<int>(line.size())) line[at] = s[i];
    }
  };
  if (append_ && !appended_) {
    put(inner - 27, "Record");
    put(inner - 4, "<new>");
  } else if (src_.empty()) {
    put(inner - 27, "Record");
    put(inner - 5, "<none>");  // an empty table once its append row was left
  } else {
    put(inner - 27, "Record " + std::to_string(a_.recno()) + "/" + std::to_string(a_.lastRec()));
    if (!a_.eof() && a_.deleted()) put(inner - 40, "<Deleted>");
  }
  con_.dispOutAt(t_ + 1, l_ + 1, line, std_);
}

void Browser::enterAppend() {
  view_.enterPhantomRow();
  append_ = true;
  appended_ = false;
}

void Browser::leaveAppend() {
  if (append_ && !appended_) view_.leavePhantomRow();
  else if (append_) view_.refreshCurrentRow();
  append_ = appended_ = false;
}

bool Browser::store(const Value& v, int field) {
  // The browse takes no lock: a shared table refuses the write (Lock required).
  if (append_ && !appended_) {
    if (!a_.appendBlank()) return false;
    appended_ = true;
  }
  a_.put(field, v);
  a_.commit();
  return true;
}

int Browser::edit(int first) {
  const int field = view_.colPos() + 1;
  Value start = a_.get(field);  // the phantom record gives the field's blank value
  Settings& set = rt().set;
  EditBuffer eb(start, "", set);
  con_.setCursor(set.insert ? term::CursorInsert : term::CursorNormal);
  int pending = 0;
  bool done = false, keep = false, right = false;
  if (first) {
    eb.type(static_cast<char>(first), set.insert);
    if (eb.typedOut()) done = keep = true;
  }
  if (append_) view_.highlightRow(true);  // the append row keeps its colour while edited
  while (!done) {
    view_.showCell(eb.text(), enh_);
    view_.placeCursor(eb.pos());
    int k = con_.inkey(0.0);
    switch (k) {
      case key::Enter: done = keep = right = true; break;
      case key::Esc: done = true; break;
      case key::Up: case key::Down: case key::PgUp: case key::PgDn:
        done = keep = true;
        pending = k;
        break;
      case key::Ins: set.insert = !set.insert; con_.setCursor(set.insert ? term::CursorInsert : term::CursorNormal); break;
      default:
        if (eb.editKey(k)) break;
        if (k >= 32 && k <= 255 && eb.type(static_cast<char>(k), set.insert) && eb.typedOut())
          done = keep = true;
        break;
    }
  }
  const bool onAppend = append_;
  if (keep && eb.changed()) {
    Value nv = eb.value(start);
    if (!sameValue(nv, start) && store(nv, field)) {
      // A changed key moves the record in the order: every row again, the record where it
      // now stands. An appended record stays on its row.
      if (onAppend) view_.refreshCurrentRow();
      else view_.refreshRows();
    }
  }
  view_.refreshCurrentRow();
  if (right || (keep && onAppend && !pending)) view_.right();
  return pending;
}

void Browser::run() {
  const int savedCursor = con_.cursor();
  const std::string savedScreen = con_.saveScreen(t_, l_, b_, r_);
  drawFrame();
  if (!src_.empty() && src_.eof()) src_.goBottom();
  view_.drawAll();
  view_.refreshRows();
  if (src_.empty()) {
    append_ = true;  // an empty table starts on its append row
    src_.goEof();
  }
  int pending = 0;
  for (;;) {
    int key = pending;
    pending = 0;
    if (!key) {
      status();
      if (append_) view_.highlightRow(true);
      else view_.highlight(true);
      view_.placeCursor();
      // The append row shows the cursor, as an edit does.
      con_.setCursor(!append_ ? term::CursorNone : rt().set.insert ? term::CursorInsert : term::CursorNormal);
      key = con_.inkey(0.0);
      if (append_) view_.highlightRow(false);
      else view_.highlight(false);
      if (con_.keys().getKey(key)) {
        runHotKey(key, {}, 0, "");
        continue;
      }
    }
    if (key == key::Esc) break;
    switch (key) {
      case key::Down: case key::WheelBackward:
        if (append_ && !appended_) break;  // nothing below the append row
        if (append_) {
          view_.refreshCurrentRow();
          append_ = false;
        }
        if (!view_.down()) enterAppend();
        break;
      case key::Up: case key::WheelForward:
        if (append_) {
          bool wasNew = !appended_;
          leaveAppend();
          if (wasNew) break;
        }
        view_.up();
        break;
      case key::PgDn:
        if (append_ && !appended_) break;
        append_ = false;
        if (!view_.pageDown()) enterAppend();
        break;
      case key::PgUp: leaveAppend(); view_.pageUp(); break;
      case key::CtrlPgDn: leaveAppend(); view_.goBottom(); break;
      case key::CtrlPgUp: leaveAppend(); view_.goTop(); break;
      case key::Del:
        if (append_ || a_.eof()) break;
        if (a_.deleted()) a_.recall();
        else a_.deleteRecord();
        view_.refreshCurrentRow();
        break;
      default:
        if (view_.columnKey(key)) break;
        if (key == key::Enter) pending = edit(0);
        else if (key >= 32 && key <= 255) pending = edit(key);
        break;
    }
  }
  con_.restScreen(t_, l_, b_, r_, savedScreen);
  con_.setCursor(savedCursor);
}

}  // namespace

bool browse() {
  Console& con = console();
  return browse(1, 0, con.maxRow(), con.maxCol());
}

bool browse(int top, int left, int bottom, int right) {
  WorkArea& a = area();
  if (!a.used()) return false;
  Browser b(top, left, bottom, right, a);
  b.run();
  return true;
}

}  // namespace xb::ui
