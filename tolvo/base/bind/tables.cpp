#include "tolvo/base/bind/tables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"
#include "xbase/platform/platform.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace tolvo::db {

bool fileExists(std::string_view name) { return xb::fileExists(name); }
void fileCopy(std::string_view from, std::string_view to) { xb::copyFile(from, to); }
void fileErase(std::string_view name) {
  // Erasing to clear the way: a file already gone is what was wanted; one that stays
  // (permission, an I/O error) would be read as this run's.
  if (const int e = xb::eraseFile(name); e != 0 && e != ENOENT)
    throw xb::fileWriteError(std::string(xb::alltrimView(name)), e);
}

int area() { return xb::workAreas().currentNumber(); }
std::string alias() {
  xb::WorkArea& a = xb::area();
  return a.used() ? a.alias() : std::string();
}
int areaOf(std::string_view alias) { return xb::workAreas().selectNumber(alias); }
void select(int n) { xb::select(n); }
void selectAlias(std::string_view alias) { xb::select(alias); }
void selectFree() { xb::select(0); }
void backTo(const std::string& callerAlias) {
  if (!callerAlias.empty()) xb::select(callerAlias);
}

void CallerArea::back() const {
  if (number_) xb::select(number_);
  else backTo(alias_);
}

CallerArea::~CallerArea() {
  // A caller's table closed on the way (the program ending) leaves nothing to go back to.
  xb::deferFailures([this] {
    if (number_ || (!alias_.empty() && areaOf(alias_) != 0)) back();
  });
}

// One table driver exists (DBFCDX), so a named driver opens the same way.
void use(std::string_view name, std::string_view alias, std::string_view /*driver*/) {
  xb::rt().netErr = false;
  xb::openArea(name, alias, std::nullopt, /*newArea=*/false);
}
bool tryUse(std::string_view name, std::string_view alias, std::string_view /*driver*/) {
  xb::rt().netErr = false;
  return xb::useArea(name, alias, std::nullopt, /*newArea=*/false) != 0;
}
bool netErr() { return xb::rt().netErr; }

namespace {
// A table held elsewhere in a conflicting mode stops the run: it cannot go on without it.
int openOrStop(std::string_view table, Open mode, bool newArea) {
  return xb::openArea(table, {}, mode == Open::Shared, newArea).number();
}
}  // namespace

int useNew(std::string_view table, Open mode) { return openOrStop(table, mode, true); }
int useNew(std::string_view table, Open mode, std::string_view bag, std::string_view tag) {
  const int n = useNew(table, mode);
  setIndex(bag, tag);
  return n;
}
int useNewAndZap(std::string_view table) {
  const int n = useNew(table, Open::Exclusive);
  zap();
  return n;
}
void useHere(std::string_view table, Open mode) { openOrStop(table, mode, false); }
void setIndex(std::string_view bag, std::string_view tag) {
  // A bag the open already attached (the production bag) takes control too when no order
  // controls: the table layer's attach sees to it.
  xb::area().ordListAdd(bag);
  if (!tag.empty()) xb::area().setOrder(tag);
}
std::string setOrder(std::string_view order) {
  const std::string_view digits = xb::alltrimView(order);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
    return xb::area().setOrder(static_cast<int>(xb::valNumber(digits)));
  return xb::area().setOrder(digits);
}
void setOrder(int n) { xb::area().setOrder(n); }
void clearIndex() { xb::area().ordListClear(); }
int indexOrd() { return xb::area().indexOrd(); }
int ordCount() { return xb::area().ordCount(); }
std::string ordBagName(int n) { return xb::area().ordBagName(n); }
void indexOn(std::string_view key, std::string_view bag, std::string_view forCond) {
  // The bag is ours: it is rebuilt from nothing on every run, whatever it held.
  xb::WorkArea& a = xb::area();
  a.closeBags();  // the table's own bag too, when the open attached it
  fileErase(std::string(bag) + ".cdx");
  a.indexOn(key, bag, bag, forCond);
}
void setRelation(std::string_view expr, int childArea) { xb::area().setRelation(expr, childArea); }
void clearRelations(int area) {
  if (xb::area(area).used()) xb::area(area).clearRelations();
}
uint64_t opening(int area) { return xb::area(area).generation(); }
void close() { xb::area().close(); }
void closeAll() { xb::closeAll(); }

bool seek(const xb::Value& key) { return xb::area().seek(key); }
bool seekExact(const xb::Value& key) { return xb::area().seek(key, false); }
bool found() { return xb::area().found(); }
void goTop() { xb::area().goTop(); }
void goBottom() { xb::area().goBottom(); }
void goTo(long recno) { xb::area().goTo(static_cast<uint32_t>(recno)); }
void skip(long n) {
  // Between two records of a walk nothing is half written: a stop requested by a signal
  // ends the run here.
  xb::checkStop();
  xb::area().skip(n);
}
bool eof() { return xb::area().eof(); }
bool bof() { return xb::area().bof(); }
bool deleted() { return xb::area().deleted(); }
void deleteRecord() { xb::area().deleteRecord(); }
void recall() { xb::area().recall(); }
long recno() { return static_cast<long>(xb::area().recno()); }
long lastRec() { return static_cast<long>(xb::area().lastRec()); }
void setFilter(std::string_view condition) { xb::area().setFilter(condition); }

xb::Value field(std::string_view name) { return xb::area().get(name); }
xb::Value field(std::string_view alias, std::string_view name) { return xb::area(alias).get(name); }
void replace(std::string_view name, const xb::Value& v) { xb::area().put(name, v); }

xb::FieldRef fieldRef(std::string_view name) { return fieldRef(area(), name); }

xb::FieldRef fieldRef(int a, std::string_view name) {
  if (xb::area(a).fieldPos(name) == 0)
    throw xb::noField(std::string(name), xb::area(a).alias());
  return xb::FieldRef(xb::area(a), name);
}

RecordWriter::RecordWriter(int a) : wa_(&xb::area(a)) {
  if (wa_->fieldCount() > 0)
    if (char* p = wa_->fieldBytes(1)) base_ = p - wa_->fieldInfo(1).offset;
}

void RecordWriter::put(const xb::FieldRef& f, const xb::Value& v) {
  if (v.isText() && f.type() == 'C' && inRecord(f)) f.writeText(base_ + f.offset(), v.str);
  else if (v.isNumber() && f.type() == 'N') put(f, v.num);  // written with the field's width
  else f.put(v);
}

void RecordWriter::put(const xb::FieldRef& f, double n) {
  const char* t = inRecord(f) ? f.numberText(n) : nullptr;
  if (t) std::memcpy(base_ + f.offset(), t, static_cast<std::size_t>(f.len()));
  else f.put(n);
}

void RecordWriter::put(const xb::FieldRef& f, std::string_view s) {
  if (f.type() == 'C' && inRecord(f)) f.writeText(base_ + f.offset(), s);
  else f.put(s);
}

void RecordWriter::copy(const xb::FieldRef& to, const xb::FieldRef& from) {
  // A character field's bytes go across as they are, without a value in between.
  if (from.type() == 'C') put(to, from.text());
  else put(to, from.read());
}

std::vector<FieldInfo> fields() {
  xb::WorkArea& a = xb::area();
  std::vector<FieldInfo> out;
  for (int i = 1; i <= a.fieldCount(); ++i) {
    const xb::FieldInfo& f = a.fieldInfo(i);
    out.push_back({f.name, f.type, f.len, f.dec});
  }
  return out;
}
xb::Value fieldAt(int index) { return xb::area().get(index + 1); }

bool rlock() { return xb::area().rlock(); }
bool flock() { return xb::area().flock(); }
void unlock() { xb::area().unlock(); }
void appendBlank() {
  xb::rt().netErr = false;
  xb::WorkArea& a = xb::area();
  // The table layer's append leaves the new record locked, ours until the caller fills it.
  a.appendBlank();
}
void appendBlankOrStop() {
  xb::WorkArea& a = xb::area();
  if (!a.appendBlank())
    throw xb::appendLockFailed("APPEND BLANK", a.alias());
}
void commit() { xb::area().commit(); }
void commitAll() { xb::commitAll(); }
void zap() { xb::area().zap(); }
void keepBagInStep(std::string_view table, std::string_view bag) { xb::workAreas().keepBagInStep(table, bag); }
std::string_view recordImage() {
  xb::WorkArea& a = xb::area();
  return {a.recordBytes(), a.table().recordLength()};
}
void putRecordImage(std::string_view bytes) { xb::area().putRecordBytes(bytes.data()); }


void readOnlyWalk() { xb::area().table().setReadAhead(true); }

ReadWalk::ReadWalk(std::vector<int> areas, int stretch) : areas_(std::move(areas)), stretch_(stretch) {
  for (int a : areas_) {
    xb::area(a).table().setReadAhead(true);
    generations_.push_back(xb::area(a).generation());
  }
  take();
}

ReadWalk::~ReadWalk() {
  xb::deferFailures([this] {
    release();
    for (std::size_t i = 0; i < areas_.size(); ++i)
      if (xb::area(areas_[i]).used() && xb::area(areas_[i]).generation() == generations_[i])
        xb::area(areas_[i]).table().setReadAhead(false);
  });
}

void ReadWalk::take() {
  for (int a : areas_)
    for (xb::cdx::Bag* b : xb::area(a).bagList())
      held_.push_back({std::make_unique<xb::cdx::Bag::ReadLock>(*b), b, a, xb::area(a).generation()});
  taken_ = xb::platform().clock().secondsOfDay();
}

uint64_t ReadWalk::generations() const {
  uint64_t sum = 0;
  for (const Held& h : held_)
    if (xb::area(h.area).generation() == h.generation) sum += h.bag->generation();
  return sum;
}

void ReadWalk::release() {
  // Latest first, as they were taken.
  while (!held_.empty()) {
    Held& h = held_.back();
    if (xb::area(h.area).generation() != h.generation) h.lock->forget();
    held_.pop_back();
  }
}

void ReadWalk::renew() {
  // A time of day before the stretch's start is a midnight passed (or a clock set back):
  // the stretch has lasted long enough.
  const double lasted = xb::platform().clock().secondsOfDay() - taken_;
  if (lasted >= 0 && lasted < lasts_) return;
  const uint64_t before = generations();
  release();
  xb::platform().clock().sleep(kTurnSeconds);  // the blocked writers' turn
  take();
  const bool written = generations() != before;
  lasts_ = written ? kShortestStretch : std::min(lasts_ * 2, kLongestStretch);
}

void copyStructureTo(std::string_view table) { xb::copyStructure(xb::area(), table); }
void totalTo(std::string_view key, const std::vector<std::string>& fields, std::string_view table,
             std::string_view forCond) {
  xb::total(xb::area(), key, fields, table, forCond);
}
void appendFrom(std::string_view table, std::string_view forCond) { appendFrom(table, forCond, {}); }
void appendFrom(std::string_view table, std::string_view forCond, const std::function<void()>& each) {
  // On a shared table the appended records need a lock: the file lock covers them all.
  const bool locked = xb::area().table().shared() && xb::area().flock();
  // The sources are the export's own work tables, written by nobody else: read through the
  // window, unless this very walk writes a shared table (each write drops the window).
  if (each)
    xb::appendFrom(xb::area(), table, forCond, !xb::area().table().shared(), [&](xb::WorkArea&) { each(); });
  else
    xb::appendFrom(xb::area(), table, forCond, !xb::area().table().shared());
  if (locked) xb::area().unlock();
}
void copyTo(std::string_view table) { xb::copyTo(xb::area(), table); }
void copyDelimited(std::string_view file) { xb::copyDelimited(xb::area(), file); }

}  // namespace tolvo::db
