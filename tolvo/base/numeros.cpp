#include "tolvo/base/numeros.h"

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/red.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr const char* kCounters = "numeros";
constexpr const char* kSingleCounter = "numeros2";

// Scans from the first record for the counter QUE (a prefix while exact comparison is off).
bool findCounter(const std::string& que) {
  const bool exact = xb::rt().set.exact;
  for (db::goTop(); !db::eof(); db::skip()) {
    const xb::Value tico = db::field("TICO");
    if (tico.isText() && xb::textEquals(tico.str, que, exact)) return true;
  }
  return false;
}

// NUCOM with the field's width and decimals.
Number nucom() { return Number::of(db::field("NUCOM")); }

// The next number at the counter's width, stored back into NUCOM.
Number takeNext() {
  Number next = nucom();
  next.value += 1;
  db::replace("NUCOM", next.toValue());
  return next;
}

// After the lock the record is read again: another workstation may have moved the counter
// since this one read it.
void reread() { db::goTo(db::recno()); }

}  // namespace

Number TOMANUM1(std::string QUE) {
  XB_ROUTINE("TOMANUM1");
  const db::CallerArea caller;
  const int open = db::areaOf(kCounters);
  if (open) {
    db::select(open);
  } else {
    db::selectFree();
    db::use(kCounters);
  }
  Number result;
  if (findCounter(QUE)) {
    RBLOQUEO();
    reread();
    // NUCOM + 1 is a computed number: the engine gives it its default width, not the
    // field's (GET_UT's result is the stored field itself).
    result = Number(takeNext().value);
    db::unlock();
  }
  if (!open) db::close();
  return result;
}

Number GET_NUM(std::string QUE) {
  XB_ROUTINE("GET_NUM");
  const db::CallerArea caller;
  db::selectFree();
  db::use(kCounters);
  const Number result = findCounter(QUE) ? nucom() : Number();
  db::close();
  return result;
}

Number GET_UT() {
  XB_ROUTINE("GET_UT");
  const db::CallerArea caller;
  db::selectFree();
  db::use(kSingleCounter);
  db::goTop();
  if (db::eof()) {
    db::close();
    // Handing out a number that is never stored would give it twice.
    throw xb::dataFault("Counter table without record", "GET_UT", "numeros2.dbf");
  }
  RBLOQUEO2();
  reread();
  const Number result = takeNext();
  db::commitAll();
  db::unlock();
  db::close();
  return result;
}

}  // namespace tolvo
