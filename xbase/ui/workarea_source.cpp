/*
 * Adapts a work area to the browses' RowSource: moves its record pointer, keeps the browse off the
 * phantom record when skipping, and treats a record as visible only under SET DELETED and the
 * filter; fieldColumns builds BROWSE's columns from the fields.
 */
#include "xbase/ui/workarea_source.h"

#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"

namespace xb::ui {

WorkAreaSource::WorkAreaSource() : a_(area()) {}

bool WorkAreaSource::skip(int dir) {
  if (dir > 0) {
    if (a_.eof()) return false;
    a_.skip(1);
    if (a_.eof()) {
      a_.skip(-1);  // the browse never rests on the phantom record by skipping
      return false;
    }
    return true;
  }
  uint32_t from = a_.recno();
  bool wasEof = a_.eof();
  a_.skip(-1);
  if (a_.bof()) {
    // On hitting the top, the start is restored; a start on the phantom record returns there
    // instead.
    a_.goTo(from);
    if (wasEof) a_.goTo(a_.lastRec() + 1);
    return false;
  }
  return true;
}

bool WorkAreaSource::empty() {
  // The pointer is saved and restored around the probe.
  uint32_t at = a_.recno();
  a_.goTop();
  bool e = a_.eof();
  a_.goTo(at);
  return e;
}

bool WorkAreaSource::visible() {
  if (a_.eof()) return false;
  if (rt().set.deleted && a_.deleted()) return false;
  std::string f = a_.filterText();
  return f.empty() || evalText(f).log;
}

void WorkAreaSource::settle() {
  if (a_.eof()) {
    a_.goBottom();
  } else if (!visible()) {
    a_.skip(1);  // the next visible record ...
    if (a_.eof()) a_.goBottom();  // ... or the last one when none follows
  }
}

std::vector<BrowseColumn> fieldColumns(WorkArea& a) {
  std::vector<BrowseColumn> cols;
  for (int i = 1; i <= a.fieldCount(); ++i) {
    const FieldInfo& f = a.fieldInfo(i);
    if (f.type == 'M') {
      cols.push_back({f.name, [] { return Value::text("  <Memo>  "); }});
    } else {
      // The area is captured by reference, so it must outlive the columns.
      cols.push_back({f.name, [&a, i] { return a.get(i); }});
    }
  }
  return cols;
}

}  // namespace xb::ui
