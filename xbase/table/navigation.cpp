// Record pointer movement: natural or controlling order, deleted records hidden by SET
// DELETED, filters, relations into child areas, LOCATE/CONTINUE.
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/table/cdx/key_encoding.h"
#include "xbase/table/field.h"
#include "xbase/table/workarea.h"
#include "xbase/table/workarea_state.h"
#include "xbase/table/dbf_format.h"

namespace xb {

bool WorkArea::load(uint32_t rec) {
  if (rec == 0 || !s_->t->read(rec, s_->rec.data())) return false;
  s_->cur = s_->rec.data();
  s_->recno = rec;
  s_->eof = s_->bof = false;
  return true;
}

void WorkArea::setPhantom(bool eof, bool bof) {
  s_->recno = s_->t->recCount() + 1;
  std::memcpy(s_->rec.data(), s_->blank.data(), s_->rec.size());
  s_->cur = s_->rec.data();
  s_->eof = eof;
  s_->bof = bof;
  s_->tagSynced = false;
}

// Whether the record in the buffer may be shown: SET DELETED and the filter.
bool WorkArea::visible() {
  if (rt().set.deleted && s_->cur[0] == dbf::kDeleted) return false;
  if (s_->filter.valid()) {
    bool saveEof = s_->eof;
    s_->eof = false;
    CurrentAreaGuard g(number_);
    bool ok = s_->filter.evalLogical();
    s_->eof = saveEof;
    return ok;
  }
  return true;
}

uint32_t WorkArea::cursorFirst() {
  if (s_->controlling == 0) return s_->t->recCount() >= 1 ? 1 : 0;
  cdx::Tag* tag = s_->orders[size_t(s_->controlling) - 1].tag;
  s_->tagSynced = tag->goTop();
  return s_->tagSynced ? tag->recno() : 0;
}

uint32_t WorkArea::cursorLast() {
  if (s_->controlling == 0) return s_->t->recCount();
  cdx::Tag* tag = s_->orders[size_t(s_->controlling) - 1].tag;
  s_->tagSynced = tag->goBottom();
  return s_->tagSynced ? tag->recno() : 0;
}

// Next/previous entry from the current record. In an order, the tag's cursor is put back
// on the current record first; a record missing from the order (FOR condition, changed key)
// continues from where its key would stand.
uint32_t WorkArea::cursorNext() {
  if (s_->controlling == 0) {
    uint32_t n = s_->recno + 1;
    return (n <= s_->t->knownCount() || n <= s_->t->recCount()) ? n : 0;
  }
  Order& o = s_->orders[size_t(s_->controlling) - 1];
  if (!s_->tagSynced) {
    std::string k = keyImage(o).key;
    if (!o.tag->gotoEntry(k, s_->recno)) {
      o.tag->seek(k, false);
      s_->tagSynced = o.tag->valid();
      return s_->tagSynced ? o.tag->recno() : 0;
    }
  }
  s_->tagSynced = o.tag->skip(+1);
  return s_->tagSynced ? o.tag->recno() : 0;
}

uint32_t WorkArea::cursorPrev() {
  if (s_->controlling == 0) return s_->recno > 1 ? s_->recno - 1 : 0;
  Order& o = s_->orders[size_t(s_->controlling) - 1];
  if (!s_->tagSynced) {
    std::string k = keyImage(o).key;
    if (!o.tag->gotoEntry(k, s_->recno)) {
      o.tag->seek(k, false);
      if (!o.tag->valid()) {
        s_->tagSynced = o.tag->goBottom();
        return s_->tagSynced ? o.tag->recno() : 0;
      }
    }
  }
  s_->tagSynced = o.tag->skip(-1);
  return s_->tagSynced ? o.tag->recno() : 0;
}

// From the current cursor entry in direction DIR to the next visible record.
bool WorkArea::stepVisible(int dir) {
  for (uint32_t r = dir > 0 ? cursorNext() : cursorPrev(); r != 0; r = dir > 0 ? cursorNext() : cursorPrev()) {
    if (!load(r)) break;
    if (visible()) return true;
  }
  return false;
}

bool WorkArea::firstVisible() {
  uint32_t r = cursorFirst();
  return r != 0 && load(r) && (visible() || stepVisible(+1));
}

bool WorkArea::lastVisible() {
  uint32_t r = cursorLast();
  return r != 0 && load(r) && (visible() || stepVisible(-1));
}

void WorkArea::goTop() {
  table();
  flushRecord();
  s_->found = false;
  if (!firstVisible()) setPhantom(true, true);
  syncRelations();
}

void WorkArea::goBottom() {
  table();
  flushRecord();
  s_->found = false;
  if (!lastVisible()) setPhantom(true, true);
  syncRelations();
}

void WorkArea::goTo(uint32_t rec) {
  table();
  flushRecord();
  s_->found = false;
  s_->tagSynced = false;
  if (rec < 1 || (rec > s_->t->knownCount() && rec > s_->t->recCount()) || !load(rec)) setPhantom(true, true);
  syncRelations();
}

void WorkArea::skipSlow(long n) {
  State& s = *s_;
  // The walk of skip() when the next record is not in the read-ahead window.
  if (n == 1 && s.plainWalk && !s.eof && s.controlling == 0 && !s.dirty && !s.appended && !s.keysTaken &&
      s.t && !rt().set.deleted) {
    uint32_t next = s.recno + 1;
    if (next <= s.t->knownCount() && s.t->read(next, s.rec.data())) {
      s.cur = s.rec.data();
      s.recno = next;
      s.bof = s.found = false;
      return;
    }
  }
  if (!s_->t) table();
  if (s_->dirty || s_->appended || s_->keysTaken) flushRecord();
  s_->found = false;
  if (n == 0) {
    if (!s_->eof) reread();
    syncRelations();
    return;
  }
  for (; n > 0; --n) {
    if (s_->eof) {
      s_->bof = false;
      break;
    }
    if (!stepVisible(+1)) {
      setPhantom(true, false);
      break;
    }
  }
  for (; n < 0; ++n) {
    bool got = s_->eof ? lastVisible() : stepVisible(-1);
    if (!got) {
      // Running off the top leaves the pointer on the first visible record with BOF set;
      // with nothing visible it stays on the phantom record, EOF cleared.
      if (firstVisible()) {
        s_->bof = true;
      } else {
        setPhantom(false, true);
      }
      break;
    }
  }
  syncRelations();
}

// ---------------------------------------------------------------- filter, LOCATE

void WorkArea::setFilter(std::string_view text) {
  table();
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    s_->filter = Expr();
    s_->filterText.clear();
    walkChanged();
    return;
  }
  s_->filter = Expr::compileFor(text, number_);
  s_->filterText = std::string(text);
  walkChanged();
}

std::string WorkArea::filterText() const { return s_->filterText; }

bool WorkArea::locate(std::string_view forText) {
  table();
  s_->locateFor = Expr::compileFor(forText, number_);
  goTop();
  return locateFromHere();
}

bool WorkArea::continueLocate() {
  table();
  if (!s_->locateFor.valid()) return false;
  skip(1);
  return locateFromHere();
}

// LOCATE's walk: from the current record forward to the first one meeting the condition.
bool WorkArea::locateFromHere() {
  for (; !s_->eof; skip(1)) {
    bool ok;
    {
      CurrentAreaGuard g(number_);
      ok = s_->locateFor.evalLogical();
    }
    if (ok) {
      s_->found = true;
      return true;
    }
  }
  s_->found = false;
  return false;
}

// ---------------------------------------------------------------- relations

void WorkArea::setRelation(std::string_view exprText, int childArea) {
  table();
  State::Relation r{childArea, Expr::compileFor(exprText, number_), std::string(exprText)};
  s_->relations.push_back(std::move(r));
  walkChanged();
  syncRelations();
}


void WorkArea::clearRelations() {
  s_->relations.clear();
  walkChanged();
}

void WorkArea::syncRelations() {
  if (s_->relations.empty() || s_->inRelationSync) return;  // the common case: nothing to do
  s_->inRelationSync = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{s_->inRelationSync};
  for (auto& rel : s_->relations) {
    WorkArea& child = workAreas().at(rel.child);
    if (!child.used()) continue;
    if (s_->eof) {
      // A parent at end of file sends the child there too.
      child.goTo(0);
      continue;
    }
    Value v;
    {
      CurrentAreaGuard g(number_);
      rel.expr.eval(v);
    }
    if (child.s_->controlling != 0) {
      // Always an exact seek (SET SOFTSEEK does not apply), with the prefix rule.
      child.seek(v, false, false);
    } else if (v.isNumber()) {
      child.goTo(uint32_t(v.num > 0 ? v.num : 0));
      child.s_->found = !child.s_->eof;
    } else {
      child.goTo(0);
    }
  }
}

}  // namespace xb
