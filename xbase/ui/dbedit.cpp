#include "xbase/ui/dbedit.h"

#include "xbase/expr/expr.h"
#include "xbase/term/console.h"
#include "xbase/ui/hot_keys.h"
#include "xbase/ui/workarea_source.h"

namespace xb::ui {

BrowseColumn exprColumn(std::string_view text, std::string_view heading) {
  Expr e = Expr::compile(text);
  return BrowseColumn{std::string(heading.empty() ? text : heading), [e] { return e.eval(); }};
}

namespace {

const BrowseView::Style kDbeditStyle{std::string("\x20\xB3\x20"), '\xCD', '\xD1', true};

}  // namespace

bool dbedit(int top, int left, int bottom, int right, RowSource& rows, std::vector<BrowseColumn> columns,
            DbeditUserFunction udf, const DbeditOptions& opt) {
  Console& con = console();
  const int savedCursor = con.setCursor(term::CursorNone);
  // Starting at the end of file, the browse shows the last record.
  if (!rows.empty() && rows.eof()) rows.goBottom();
  BrowseView view(top, left, bottom, right, rows, std::move(columns), kDbeditStyle,
                  con.attr(term::Standard), con.attr(term::Enhanced));
  view.drawAll();
  view.refreshRows();

  bool idleDue = true;  // an idle call is owed once no key waits
  int hit = 0;          // 1 top, 2 bottom: how the last handled key ended
  auto call = [&](int mode) { return udf(mode, view.colPos() + 1); };
  // After a call that asked for a redraw or moved the record: every row again.
  auto afterCall = [&](int answer, long before) {
    if (answer == DeRefresh || rows.recno() != before) {
      rows.settle();
      view.refreshRows();
      return true;
    }
    return false;
  };

  for (;;) {
    int key = 0;
    if (idleDue) {
      key = con.inkey();  // a key already waiting is handled at once, without an idle call
      if (key == key::MouseMove) continue;  // dropped while the browse settles
      if (key == 0) {
        idleDue = false;
        if (udf) {
          int mode = rows.empty() ? DeEmpty : hit == 2 ? DeHitBottom : hit == 1 ? DeHitTop : DeIdle;
          long before = rows.recno();
          int answer = call(mode);
          if (answer == DeAbort) break;
          afterCall(answer, before);
        }
        hit = 0;
        continue;
      }
    }
    if (key == 0) {
      view.highlight(true);
      key = con.inkey(0.0);
      view.highlight(false);
      if (key == key::MouseMove) continue;
      if (con.keys().getKey(key)) {
        // Hot keys run only for keys typed while the browse waits; afterwards only the
        // current row is painted again, from whatever record is current then.
        runHotKey(key, opt.proc, opt.line, "");
        view.refreshCurrentRow();
        idleDue = true;
        hit = 0;
        continue;
      }
    }
    hit = 0;
    bool handled = true;
    switch (key) {
      case key::Down: if (!view.down()) hit = 2; break;
      case key::Up: if (!view.up()) hit = 1; break;
      case key::PgDn: if (!view.pageDown()) hit = 2; break;
      case key::PgUp: if (!view.pageUp()) hit = 1; break;
      case key::CtrlPgDn: view.goBottom(); break;
      case key::CtrlPgUp: view.goTop(); break;
      default: handled = view.columnKey(key); break;
    }
    if (handled) {
      idleDue = true;
      continue;
    }
    if (!udf) {
      if (key == key::Esc || key == key::Enter) break;
      continue;
    }
    long before = rows.recno();
    int answer = call(DeException);
    if (answer == DeAbort) break;
    if (afterCall(answer, before)) idleDue = true;
  }
  con.setCursor(savedCursor);
  return true;
}

bool dbedit(int top, int left, int bottom, int right, const std::vector<std::string>& columns,
            DbeditUserFunction udf, const std::vector<std::string>& headings, const DbeditOptions& opt) {
  WorkArea& a = area();
  if (!a.used()) return false;
  std::vector<BrowseColumn> cols;
  for (size_t i = 0; i < columns.size(); ++i)
    cols.push_back(exprColumn(columns[i], i < headings.size() ? std::string_view(headings[i]) : std::string_view()));
  WorkAreaSource rows(a);
  return dbedit(top, left, bottom, right, rows, std::move(cols), std::move(udf), opt);
}

}  // namespace xb::ui
