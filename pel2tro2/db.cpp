#include "pel2tro2/db.h"

#include <algorithm>
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace pel2tro2::db {
namespace {

xb::WorkArea& cur() { return xb::area(); }
xb::WorkArea& at(int n) { return xb::area(n); }

// A table held elsewhere in a conflicting mode stops the export: it cannot go on without it.
int abrir(std::string_view table, Open mode, bool nueva) {
  return xb::openArea(table, {}, mode == Open::Shared, nueva).number();
}

}  // namespace

int useNew(std::string_view table, Open mode) { return abrir(table, mode, true); }
void useHere(std::string_view table, Open mode) { abrir(table, mode, false); }
void select(int n) { xb::select(n); }
int area() { return xb::workAreas().currentNumber(); }
void close() { cur().close(); }
void closeAll() { xb::closeAll(); }

void setIndex(std::string_view bag, std::string_view tag) {
  cur().ordListAdd(bag);
  if (!tag.empty()) cur().setOrder(tag);
}

void indexOn(std::string_view key, std::string_view bag, std::string_view forCond) {
  // The bag is ours: it is rebuilt from nothing on every run, whatever it held.
  cur().ordListClear();
  xb::fileErase(std::string(bag) + ".cdx");
  cur().indexOn(key, bag, bag, forCond);
}

void setRelation(std::string_view expr, int childArea) { cur().setRelation(childArea, expr); }
void setFilter(std::string_view cond) { cur().setFilter(cond); }

bool seek(const xb::Value& key) { return cur().seek(key); }
bool seekExact(const xb::Value& key) { return cur().seek(key, false); }
void goTop() { cur().goTop(); }
void goTo(long rec) { cur().goTo(static_cast<uint32_t>(rec)); }
void skip() { cur().skip(1); }
bool eof() { return cur().eof(); }
long recno() { return static_cast<long>(cur().recno()); }
long lastRec() { return static_cast<long>(cur().lastRec()); }
void zap() { cur().zap(); }
void appendBlank() {
  if (!cur().appendBlank())
    throw xb::Error("DBFCDX", xb::eg::AppendLock, 1024, "Append lock failed", "APPEND BLANK",
                    cur().alias());
}
void commit() { cur().commit(); }
std::string_view recordImage() { return {cur().recordBytes(), cur().table().recordLength()}; }
void putRecordImage(std::string_view bytes) { cur().putRecordBytes(bytes.data()); }

xb::FieldRef fieldRef(std::string_view name) { return fieldRef(area(), name); }

xb::FieldRef fieldRef(int a, std::string_view name) {
  if (at(a).fieldPos(name) == 0)
    throw xb::Error("DBCMD", xb::eg::NoVar, 1003, "Variable does not exist", std::string(name), at(a).alias());
  return xb::FieldRef(at(a), name);
}

RecordWriter::RecordWriter(int a) : wa_(&at(a)) {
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

void readOnlyWalk() { cur().table().setReadAhead(true); }

ReadWalk::ReadWalk(std::vector<int> areas, int stretch) : areas_(std::move(areas)), stretch_(stretch) {
  for (int a : areas_) {
    at(a).table().setReadAhead(true);
    generations_.push_back(at(a).generation());
  }
  take();
}

ReadWalk::~ReadWalk() {
  release();
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (at(areas_[i]).used() && at(areas_[i]).generation() == generations_[i])
      at(areas_[i]).table().setReadAhead(false);
}

void ReadWalk::take() {
  for (int a : areas_)
    for (xb::cdx::Bag* b : at(a).bagList())
      held_.push_back({std::make_unique<xb::cdx::Bag::ReadLock>(*b), a, at(a).generation()});
}

void ReadWalk::release() {
  // Latest first, as they were taken.
  while (!held_.empty()) {
    Held& h = held_.back();
    if (at(h.area).generation() != h.generation) h.lock->forget();
    held_.pop_back();
  }
}

void ReadWalk::renew() {
  release();
  take();
}

void copyStructureTo(std::string_view table) { xb::copyStructure(cur(), table); }
void totalTo(std::string_view key, const std::vector<std::string>& fields, std::string_view table,
             std::string_view forCond) {
  xb::total(cur(), key, fields, table, forCond);
}
void appendFrom(std::string_view table, std::string_view forCond) {
  // On a shared table the appended records need a lock: the file lock covers them all.
  const bool bloqueo = cur().table().shared() && cur().flock();
  // The sources are the export's own work tables, written by nobody else: read through the
  // window, unless this very walk writes a shared table (each write drops the window).
  xb::appendFrom(cur(), table, forCond, !cur().table().shared());
  if (bloqueo) cur().unlock();
}
void copyTo(std::string_view table) { xb::copyTo(cur(), table); }
void copyDelimited(std::string_view file) { xb::copyDelimited(cur(), file); }

bool fileExists(std::string_view name) { return xb::fileExists(name); }
void fileCopy(std::string_view from, std::string_view to) { xb::copyFile(from, to); }
void fileErase(std::string_view name) { xb::fileErase(name); }

}  // namespace pel2tro2::db
