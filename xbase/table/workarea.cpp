/*
 * Keeps the numbered work areas of a run and what each one has open. WorkAreas owns one WorkArea
 * per number, created on first use, plus a current number that select and CurrentAreaGuard move.
 * Each WorkArea keeps its table, bags, orders and record buffers in a State that is replaced whole
 * on close, and it takes a new generation on use and close. A field change passes through
 * beginChange into the buffer and marks it dirty; flushRecord writes it and its keys before a
 * lock, unlock, commit, zap, pack, append or close. Expressions reach fields through TableAccess,
 * installed when workAreas() first builds the collection.
 */
#include "xbase/table/workarea.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/table/field.h"
#include "xbase/table/field_decode.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea_state.h"
#include "xbase/table/dbf_format.h"

namespace xb {

namespace {

// Throws the no-table error naming OP; [[noreturn]] lets callers such as table() end without a
// return.
[[noreturn]] void notInUse(const char* op) {
  throw noTable(op);
}

// Expressions reach fields through this.
class TableAccess final : public AreaAccess {
 public:
  int currentArea() override { return workAreas().currentNumber(); }
  int areaOf(std::string_view alias) override { return workAreas().selectNumber(alias); }
  int fieldIndex(int area, std::string_view name) override {
    if (area < 1) return -1;
    WorkArea& wa = workAreas().at(area);
    if (!wa.used()) return -1;
    // fieldPos is 1-based with 0 for an unknown name, so this gives the 0-based index, or -1 when
    // the field is missing.
    return wa.fieldPos(name) - 1;
  }
  // Expressions count fields from 0 and work areas from 1, hence the +1.
  bool fieldIsMemo(int area, int field) override { return isMemoField(workAreas().at(area).fieldInfo(field + 1)); }
  void fieldValue(int area, int field, Value& out) override { workAreas().at(area).get(field + 1, out); }
  // An area number below 1 has generation 0 and creates no area.
  uint64_t areaGeneration(int area) override { return area < 1 ? 0 : workAreas().at(area).generation(); }
  void withArea(int area, void (*fn)(void*), void* ctx) override {
    // The guard puts the previous current area back after fn, including when fn throws.
    CurrentAreaGuard g(area);
    fn(ctx);
  }
};

// A single instance for the whole program, handed to setAreaAccess.
TableAccess& tableAccess() {
  static TableAccess a;
  return a;
}

}  // namespace

// ---------------------------------------------------------------- WorkAreas

CurrentAreaGuard::CurrentAreaGuard(int n) : saved_(workAreas().currentNumber()) {
  // The previous number is saved even when no switch is made, so the destructor can compare
  // against it.
  if (n != saved_) workAreas().select(n);
}
CurrentAreaGuard::~CurrentAreaGuard() {
  // Restores only when the current area differs, so a guard whose area was the current one changes
  // nothing.
  if (workAreas().currentNumber() != saved_) workAreas().select(saved_);
}

WorkAreas::WorkAreas() = default;
WorkAreas::~WorkAreas() {
  for (auto& a : areas_) {
    try {
      // Errors are swallowed because a destructor must not throw; every area still gets its close.
      if (a) a->close();
    } catch (...) {
    }
  }
}

WorkArea& WorkAreas::at(int n) {
  // Area numbers run from 1 to 65534; anything else is argument error 1101.
  if (n < 1 || n > 65534) throw argError(1101, "SELECT");
  // The vector grows up to N and its new slots stay empty; a WorkArea object is made only when its
  // number is asked for.
  if (size_t(n) > areas_.size()) areas_.resize(size_t(n));
  if (!areas_[size_t(n) - 1]) areas_[size_t(n) - 1] = std::make_unique<WorkArea>(n);
  return *areas_[size_t(n) - 1];
}

WorkArea& WorkAreas::current() { return at(current_); }

WorkArea* WorkAreas::find(std::string_view alias) {
  // Aliases are compared trimmed and in upper case, and only among areas that have a table open.
  std::string a = upper(alltrimView(alias));
  for (auto& w : areas_)
    if (w && w->used() && w->alias() == a) return w.get();
  return nullptr;
}

int WorkAreas::selectNumber(std::string_view alias) const {
  std::string a = upper(alltrimView(alias));
  for (auto& w : areas_)
    if (w && w->used() && w->alias() == a) return w->number();
  return 0;
}

// Returns the first slot that is empty or unused. With areas 1 to 3 all in use it returns 4, one
// past the vector, which at() then creates.
int WorkAreas::lowestFree() const {
  for (size_t i = 0; i < areas_.size(); ++i)
    if (!areas_[i] || !areas_[i]->used()) return int(i) + 1;
  return int(areas_.size()) + 1;
}

int WorkAreas::select(int n) {
  // SELECT 0 means the lowest free area; at() checks the number and creates the area.
  if (n == 0) n = lowestFree();
  at(n);
  current_ = n;
  return n;
}

int WorkAreas::select(std::string_view alias) {
  int n = selectNumber(alias);
  // Unlike selecting by number, an alias that is not open throws rather than creating anything.
  if (n == 0) throw noAlias(upper(alltrimView(alias)));
  current_ = n;
  return n;
}

void WorkAreas::closeAll() {
  for (auto& a : areas_)
    if (a) a->close();
  // After closing, the current area goes back to 1.
  current_ = 1;
}

void WorkAreas::keepBagInStep(std::string_view table, std::string_view bag) {
  // The bag goes before its table is changed: a program killed before its step builds it
  // again (nothing then runs to rebuild it) leaves no bag rather than one out of step.
  const std::string bagFile = path::findCaseBlind(path::resolve(bag, ".cdx"));
  // ENOENT is accepted: a bag that is already missing needs no deleting.
  if (!bagFile.empty())
    if (const int err = files().unlink(bagFile); err != 0 && err != ENOENT) throw fileWriteError(bagFile, err);
  // The pair is recorded even when no bag existed; the rebuild skips it while no bag file is
  // there.
  keptBags_.emplace_back(std::string(table), std::string(bag));
}

bool WorkAreas::bringKeptBagsInStep() {
  // Every table closed first, each on its own: pending records reach their files before
  // the bags are built over them, and one that cannot close keeps no other open.
  std::exception_ptr closing;
  for (auto& a : areas_) {
    if (!a) continue;
    try {
      a->close();
    } catch (const Error&) {
      // Only the first close error is kept; the loop still closes every other area.
      if (!closing) closing = std::current_exception();
    }
  }
  // The current area goes back to 1, where openArea below opens each table.
  current_ = 1;
  bool allBuilt = true;
  for (const auto& [table, bag] : keptBags_) {
    const std::string bagFile = path::findCaseBlind(path::resolve(bag, ".cdx"));
    if (bagFile.empty()) continue;  // not made yet: nothing out of step
    try {
      // Opened exclusive and in the current area (newArea false), so each step replaces the table
      // the previous step opened.
      WorkArea& wa = openArea(table, {}, /*shared=*/false);
      wa.setIndex({bagFile});
      // The bag is attached as the area's index and rebuilt from the table's records.
      wa.reindex();
      wa.close();
    } catch (const Error&) {
      try {
        // Whatever the failed step opened is closed, and any error from that close is ignored.
        current().close();
      } catch (const Error&) {
      }
      // A bag that cannot be built is better missing than wrong: the next run makes it.
      // One that cannot even be deleted is reported, never said to be gone.
      if (const int err = files().unlink(bagFile); err != 0 && err != ENOENT) {
        // A bag that could not be deleted is reported as the thrown error, unless an earlier error
        // already holds that place.
        if (!closing) closing = std::make_exception_ptr(fileWriteError(bagFile, err));
      } else {
        // A bag deleted after a failed build counts as not built, which makes the result false.
        allBuilt = false;
      }
    }
  }
  // The list is emptied even when an error follows, so a later call does not retry these bags.
  keptBags_.clear();
  // The first error is thrown only after every bag has been handled.
  if (closing) std::rethrow_exception(closing);
  return allBuilt;
}

std::vector<WorkArea*> WorkAreas::openAreas() {
  // A list of raw pointers to the heap objects, so they stay valid while fn calls at() and the
  // vector grows.
  std::vector<WorkArea*> out;
  for (auto& a : areas_)
    if (a && a->used()) out.push_back(a.get());
  return out;
}

void WorkAreas::forEachOpen(const std::function<void(WorkArea&)>& fn) {
  for (WorkArea* a : openAreas()) fn(*a);
}

void WorkAreas::commitAll() {
  // Each open area flushes its record and then its table; the first error stops the loop.
  forEachOpen([](WorkArea& a) { a.commit(); });
}

void initTableLayer() {
  setAreaAccess(&tableAccess());
  registerTableFunctions();
}

WorkAreas& workAreas() {
  Runtime& r = rt();
  // The collection is made once per runtime, and at that point the table layer wires expressions
  // and table functions to it.
  if (!r.areas) {
    r.areas = std::make_shared<WorkAreas>();
    initTableLayer();
  }
  return *r.areas;
}

WorkArea& area() { return workAreas().current(); }
WorkArea& area(int n) { return workAreas().at(n); }
WorkArea& area(std::string_view alias) {
  WorkArea* w = workAreas().find(alias);
  // Unlike find(), a missing alias throws the no-alias error naming the upper-cased name.
  if (!w) throw noAlias(upper(alltrimView(alias)));
  return *w;
}
int select(std::string_view alias) { return workAreas().select(alias); }
int select(int n) { return workAreas().select(n); }
void closeAll() { workAreas().closeAll(); }
void commitAll() { workAreas().commitAll(); }

int useArea(std::string_view table, std::string_view alias, std::optional<bool> shared, bool newArea,
            bool readonly) {
  WorkAreas& was = workAreas();
  // With newArea, the lowest free area becomes current before anything opens in it.
  if (newArea) was.select(0);
  WorkArea& wa = was.current();
  // The current area is closed first, so its own alias cannot collide with the new one in the
  // check below.
  wa.close();
  std::string p = path::resolve(table, ".dbf");
  // With no alias given, the file's base name in upper case is used: "\PLG\consolid.dbf" opens as
  // CONSOLID.
  std::string al = alias.empty() ? upper(path::baseName(p)) : upper(alltrimView(alias));
  if (was.find(al)) throw aliasInUse(al);
  // With no explicit choice, the table is shared unless SET EXCLUSIVE is on.
  bool sh = shared.has_value() ? *shared : !rt().set.exclusive;
  // Returns 0 when DbfTable::open gave no table.
  if (!wa.use(p, al, sh, readonly)) return 0;
  return wa.number();
}

WorkArea& openArea(std::string_view table, std::string_view alias, std::optional<bool> shared,
                   bool newArea, bool readonly) {
  const int n = useArea(table, alias, shared, newArea, readonly);
  if (n == 0) {
    const std::string_view name = alltrimView(table);
    // The error names the table as written, with ".dbf" added when it has no extension: "clientes"
    // becomes "clientes.dbf".
    throw heldElsewhere(path::hasExtension(name) ? std::string(name) : std::string(name) + ".dbf");
  }
  return workAreas().at(n);
}

void dbCreate(std::string_view p, const std::vector<FieldSpec>& fields) {
  DbfTable::create(path::resolve(p, ".dbf"), fields);
}

// ---------------------------------------------------------------- WorkArea basics

WorkArea::WorkArea(int number) : number_(number), s_(std::make_unique<State>()), c_(s_.get()) {}

// A fresh State for the area; the old one, with its buffers and orders, is destroyed.
void WorkArea::newState() {
  s_ = std::make_unique<State>();
  c_ = s_.get();
}

// A filter or a relation came or went: the plain walk of skip() is allowed only without.
void WorkArea::walkChanged() { s_->plainWalk = s_->relations.empty() && !s_->filter.valid(); }
WorkArea::~WorkArea() {
  try {
    close();
  } catch (...) {
  }
}

bool WorkArea::used() const { return s_->t != nullptr; }
const std::string& WorkArea::alias() const { return s_->alias; }
DbfTable& WorkArea::table() {
  if (!s_->t) notInUse("TABLE");
  return *s_->t;
}

bool WorkArea::use(const std::string& p, std::string_view alias, bool shared, bool readonly) {
  // The area gives up whatever it had open before trying the new table.
  close();
  // netErr is cleared now, so a failed open leaves it as DbfTable::open set it.
  rt().netErr = false;
  auto t = DbfTable::open(p, shared, readonly);
  if (!t) return false;
  newState();
  s_->t = std::move(t);
  s_->tbl = s_->t.get();
  s_->alias = std::string(alias);
  // The record buffer and the blank record are both one record length; the blank one is what the
  // phantom record reads.
  s_->rec.resize(s_->t->recordLength());
  s_->cur = s_->rec.data();
  s_->fields = s_->t->fields().data();
  s_->fieldCount = s_->t->fieldCount();
  s_->blank.resize(s_->t->recordLength());
  s_->t->blankRecord(s_->blank.data());
  // A new generation tells expressions that the area holds a different table.
  generation_ = workAreas().nextGeneration();
  // SET AUTOPEN: the production bag (the table's name with .cdx) opens with the table.
  if (rt().set.autopen) {
    std::string bag = path::findCaseBlind(path::replaceExtension(p, ".cdx"));
    if (!bag.empty()) {
      try {
        attachBag(bag, false, false);  // no order made controlling (SET AUTORDER 0)
      } catch (...) {
        // A bag that fails to open closes the table too, so the area is never left half open, and
        // the error is passed on.
        close();
        throw;
      }
    }
  }
  // A freshly opened table starts on its first record.
  goTop();
  return true;
}

void WorkArea::close() {
  // Closing an unused area does nothing and takes no new generation.
  if (!s_->t) return;
  // The area is given up however the close goes; the first failure is thrown once every
  // file of it was closed, so none stays open behind an error.
  std::exception_ptr first;
  try {
    flushRecord();
  } catch (...) {
    first = std::current_exception();
  }
  if (!first) {  // a record that could not be written leaves the files as the error found them
    s_->orders.clear();
    for (auto& bag : s_->bags) {
      try {
        bag->close();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    s_->bags.clear();
    try {
      s_->t->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // The area ends up empty whether or not a close step failed.
  newState();
  // A new generation, so anything that cached this area's fields sees that it changed.
  generation_ = workAreas().nextGeneration();
  if (first) std::rethrow_exception(first);
}

int WorkArea::fieldCount() const { return s_->t ? s_->t->fieldCount() : 0; }

// 1-based; 0 when no table is open or the name is unknown.
int WorkArea::fieldPos(std::string_view name) const {
  if (!s_->t) return 0;
  return s_->t->fieldIndex(name) + 1;
}

std::string WorkArea::fieldName(int pos) const {
  if (!s_->t || pos < 1 || pos > s_->t->fieldCount()) return {};
  return s_->t->fields()[size_t(pos) - 1].name;
}

const FieldInfo& WorkArea::fieldInfo(int pos) const {
  if (!s_->t) notInUse("FIELDINFO");
  if (pos < 1 || pos > s_->t->fieldCount()) throw argError(1009, "FIELDINFO");
  return s_->t->fields()[size_t(pos) - 1];
}

void WorkArea::getSlow(int pos, Value& out) const {
  const State& s = *s_;
  // The unsigned compare rejects pos < 1 and pos > fieldCount in one test: pos 0 becomes the
  // largest unsigned value.
  if (unsigned(pos - 1) < unsigned(s.fieldCount)) {
    const FieldInfo& f = s.fields[pos - 1];
    // At the phantom record, every field reads from the blank record.
    const char* rec = s.eof ? s.blank.data() : s.cur;
    // Text fields decode directly from the record; any other type goes through readField with the
    // table's memo.
    if (!decodeTextField(f, rec, out)) readField(f, rec, *s.t, s.t->memo(), out);
    return;
  }
  if (!s.t) notInUse("FIELDGET");
  // On an open table, a position out of range yields nil rather than an error.
  out = Value::nil();
}

Value WorkArea::get(int pos) const {
  Value v;
  get(pos, v);
  return v;
}

Value WorkArea::get(std::string_view name) const {
  int p = fieldPos(name);
  // An unknown name is the no-variable error with the name trimmed and upper-cased.
  if (p == 0) throw noVariable(upper(alltrimView(name)));
  return get(p);
}

void WorkArea::put(std::string_view name, const Value& v) {
  int p = fieldPos(name);
  if (p == 0) throw noVariable(upper(alltrimView(name)));
  put(p, v);
}

void WorkArea::beginChange() {
  DbfTable& t = table();
  if (t.readonly()) throw readOnly(t.path());
  // A shared table can be changed only under a lock on the current record.
  if (t.shared() && !t.isLocked(s_->recno)) throw lockRequired(t.path());
  // Old keys are taken once per record change, before its first byte changes, so updateKeys can
  // find the entries to replace.
  if (!s_->keysTaken && !s_->orders.empty()) {
    s_->oldKeys.resize(s_->orders.size());
    // An appended record has no old keys; appendBlank has already filled them with empty images.
    if (!s_->appended)
      for (size_t i = 0; i < s_->orders.size(); ++i) s_->oldKeys[i] = keyImage(s_->orders[i]);
    s_->keysTaken = true;
  }
}

void WorkArea::put(int pos, const Value& v) {
  if (!s_->t) notInUse("FIELDPUT");
  // A position out of range is ignored without any error.
  if (pos < 1 || pos > s_->t->fieldCount()) return;
  if (s_->eof) return;  // the phantom record takes no values
  beginChange();
  const FieldInfo& f = s_->t->fields()[size_t(pos) - 1];
  s_->dirty = true;
  // The value is written into the area's record buffer; nothing reaches the file until
  // flushRecord.
  writeField(f, s_->own(), *s_->t, s_->t->memo(), v);
}

bool WorkArea::bof() const { return s_->bof; }
bool WorkArea::found() const { return s_->found; }
uint32_t WorkArea::recno() const { return s_->t ? s_->recno : 0; }
uint32_t WorkArea::lastRec() { return s_->t ? s_->t->recCount() : 0; }
// The phantom record is never deleted.
bool WorkArea::deleted() const { return s_->t && !s_->eof && s_->cur[0] == dbf::kDeleted; }

// ---------------------------------------------------------------- record changes

void WorkArea::flushRecord() {
  // Even with nothing to write, the append and key flags reset, so the next change captures its
  // keys afresh.
  if (!s_->t || !s_->dirty) {
    if (s_->t) {
      s_->appended = false;
      s_->keysTaken = false;
    }
    return;
  }
  DbfTable& t = *s_->t;
  s_->dirty = false;
  // Once the record is written its keys must follow: a stop while a bag's lock is awaited
  // would leave the bag a key behind the table, so it waits for the next safe point.
  const NoStopHere writing;
  // The record is written before its keys, and the keys are updated from the images beginChange
  // captured.
  t.write(s_->recno, s_->own());
  updateKeys();
  s_->appended = false;
  s_->keysTaken = false;
}

bool WorkArea::appendBlank() {
  DbfTable& t = table();
  // A pending change to the previous record is written before the new one is made.
  flushRecord();
  if (t.readonly()) throw readOnly(t.path());
  t.blankRecord(s_->rec.data());
  s_->cur = s_->rec.data();
  // Exclusive: the new record reaches the file once, when it is committed.
  uint32_t rec = t.append(s_->rec.data(), !t.shared());
  // Append returned 0: netErr is set and the area goes back to the record it was on.
  if (rec == 0) {
    rt().netErr = true;
    goTo(s_->recno);
    return false;
  }
  rt().netErr = false;
  s_->recno = rec;
  s_->eof = s_->bof = s_->found = false;
  s_->appended = true;
  // Keys are marked as already taken, with empty images, so beginChange reads no old keys for a
  // record that has none.
  s_->keysTaken = !s_->orders.empty();
  s_->oldKeys.assign(s_->orders.size(), KeyImage{});
  s_->dirty = !s_->orders.empty() || !t.shared();  // written (and its keys added) at commit
  // The new record has not been matched against the current order yet.
  s_->tagSynced = false;
  syncRelations();
  return true;
}

void WorkArea::deleteRecord() {
  if (!s_->t) notInUse("DELETE");
  if (s_->eof) return;
  beginChange();
  // The first byte of a record holds its deletion mark.
  s_->own()[0] = dbf::kDeleted;
  s_->dirty = true;
}

void WorkArea::recall() {
  if (!s_->t) notInUse("RECALL");
  if (s_->eof) return;
  beginChange();
  s_->own()[0] = dbf::kActive;
  s_->dirty = true;
}

void WorkArea::commit() {
  if (!s_->t) return;
  flushRecord();
  // The pending record is written first, then the table is flushed.
  s_->t->flush();
}

void WorkArea::zap() {
  DbfTable& t = table();
  // ZAP and PACK need the table open exclusive.
  if (t.shared()) throw exclusiveRequired(t.path());
  flushRecord();
  t.zap();
  // Every bag is emptied along with the table.
  for (auto& b : s_->bags) b->zap();
  goTop();
}

void WorkArea::pack() {
  DbfTable& t = table();
  if (t.shared()) throw exclusiveRequired(t.path());
  flushRecord();
  std::vector<uint32_t> keep;
  uint32_t n = t.recCount();
  std::vector<char> buf(t.recordLength());
  for (uint32_t r = 1; r <= n; ++r)
    if (t.read(r, buf.data()) && buf[0] != dbf::kDeleted) keep.push_back(r);
  t.pack(keep);
  // Orders are rebuilt after the pack because it renumbers the records.
  rebuildOrders();
  goTop();
}

void WorkArea::reindex() {
  // Called only for its not-in-use check.
  table();
  flushRecord();
  rebuildOrders();
  goTop();
}

// ---------------------------------------------------------------- locks

bool WorkArea::rlock() {
  DbfTable& t = table();
  flushRecord();
  if (s_->eof) {
    // The phantom record: the engine locks nothing and reports success only when exclusive.
    return !t.shared() || t.lockRecord(s_->recno, true);
  }
  bool ok = t.lockRecord(s_->recno, true);
  // On a shared table, the locked record is read again so the buffer holds what other programs
  // wrote.
  if (ok && t.shared()) reread();
  return ok;
}

bool WorkArea::rlock(uint32_t rec) {
  DbfTable& t = table();
  flushRecord();
  bool ok = t.lockRecord(rec, false);
  // The record is read again only when the locked one is the current record and not the phantom.
  if (ok && t.shared() && rec == s_->recno && !s_->eof) reread();
  return ok;
}

bool WorkArea::flock() {
  DbfTable& t = table();
  flushRecord();
  bool ok = t.lockFile();
  if (ok && t.shared() && !s_->eof) reread();
  return ok;
}

void WorkArea::unlock() {
  if (!s_->t) return;
  flushRecord();
  s_->t->unlockAll();
}

void WorkArea::unlock(uint32_t rec) {
  if (!s_->t) return;
  // The pending change is written only when the record being unlocked is the current one.
  if (rec == s_->recno) flushRecord();
  s_->t->unlockRecord(rec);
}

std::vector<uint32_t> WorkArea::rlockList() const {
  if (!s_->t) return {};
  return s_->t->lockList();
}

void WorkArea::reread() {
  // A dirty buffer keeps its own changes, and the phantom record has nothing to read.
  if (s_->dirty || s_->eof) return;
  // A record that can no longer be read moves the area to the phantom record.
  if (s_->t->read(s_->recno, s_->rec.data())) s_->cur = s_->rec.data();
  else setPhantom(true, false);
}

}  // namespace xb

namespace xb {

const char* WorkArea::recordBytes() const {
  // At the phantom record, the blank record is returned.
  return s_->eof ? s_->blank.data() : s_->cur;
}

void WorkArea::putRecordBytes(const char* bytes) {
  if (!s_->t) notInUse("PUTREC");
  if (s_->eof) return;
  beginChange();
  // Exactly one record length is copied from BYTES, so the caller must supply that many.
  std::memcpy(s_->rec.data(), bytes, s_->rec.size());
  s_->cur = s_->rec.data();
  s_->dirty = true;
}

char* WorkArea::fieldBytes(int pos) {
  if (!s_->t) notInUse("FIELDPUT");
  if (pos < 1 || pos > s_->t->fieldCount()) return nullptr;
  if (s_->eof) return nullptr;
  beginChange();
  s_->dirty = true;
  // Returns a pointer into the record buffer at the field's offset; the area is already marked
  // dirty for whatever the caller writes there. It is null when the position is out of range or at
  // the phantom record.
  return s_->own() + s_->t->fields()[size_t(pos) - 1].offset;
}

std::vector<cdx::Bag*> WorkArea::bagList() const {
  std::vector<cdx::Bag*> out;
  for (auto& b : s_->bags) out.push_back(b.get());
  return out;
}

}  // namespace xb

namespace xb {

FieldRef::FieldRef(WorkArea& area, std::string_view name)
    : wa_(&area), name_(name), pos_(area.fieldPos(name)) {
  // An unknown field leaves the position at 0, so put() falls back to the name, which throws
  // no-variable.
  if (!pos_) return;
  const FieldInfo& f = area.fieldInfo(pos_);
  type_ = f.type;
  len_ = f.len;
  dec_ = f.dec;
  offset_ = f.offset;
}

void FieldRef::writeText(char* to, std::string_view s) const {
  // Truncates to the field length and pads with spaces: "AB" in a field of 5 becomes "AB   ", and
  // "ABCDEFG" becomes "ABCDE".
  const std::size_t n = std::min<std::size_t>(s.size(), len_);
  std::memcpy(to, s.data(), n);
  std::memset(to + n, ' ', len_ - n);
}

const char* FieldRef::numberText(double n) const {
  // Keeping the last number's text for the next write was measured over a year's export
  // and saved nothing: the text is written afresh each time.
  if (type_ != 'N' || len_ > sizeof numberText_) return nullptr;
  return writeStrNumber(numberText_, n, len_, dec_) ? numberText_ : nullptr;
}

void FieldRef::put(const Value& v) const {
  // Text bound for a C field skips the Value path and is copied straight into the record bytes.
  if (v.isText() && type_ == 'C') return put(std::string_view(v.str));
  if (pos_) wa_->put(pos_, v);
  else wa_->put(name_, v);
}

void FieldRef::put(double n) const {
  // A phantom record takes nothing, as put() leaves it.
  if (const char* t = numberText(n)) {
    if (char* p = bytes()) std::memcpy(p, t, len_);
    return;
  }
  // The general path builds a Value with the field's own length and decimals.
  put(Value::number(n, len_, dec_));
}

void FieldRef::put(std::string_view s) const {
  // Any field other than C takes the text through a Value.
  if (type_ != 'C') return put(Value::text(s));
  if (char* p = bytes()) writeText(p, s);
}

}  // namespace xb
