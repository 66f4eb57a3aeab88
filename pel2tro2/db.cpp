#include "pel2tro2/db.h"

#include <algorithm>
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/core/stop.h"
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
void skip() {
  // Between two records of a walk nothing is half written: a stop requested by a signal
  // ends the run here.
  xb::checkStop();
  cur().skip(1);
}
bool eof() { return cur().eof(); }
long recno() { return static_cast<long>(cur().recno()); }
long lastRec() { return static_cast<long>(cur().lastRec()); }
void zap() { cur().zap(); }
void appendBlank() {
  if (!cur().appendBlank())
    throw xb::appendLockFailed("APPEND BLANK", cur().alias());
}
void commit() { cur().commit(); }
std::string_view recordImage() { return {cur().recordBytes(), cur().table().recordLength()}; }
void putRecordImage(std::string_view bytes) { cur().putRecordBytes(bytes.data()); }

Field field(std::string_view name) { return field(area(), name); }

Field field(int a, std::string_view name) {
  const int pos = at(a).fieldPos(name);
  if (pos == 0) throw xb::noField(std::string(name), at(a).alias());
  const auto& info = at(a).fieldInfo(pos);
  Field f;
  f.wa = &at(a);
  f.area = a;
  f.index = pos;
  f.len = info.len;
  f.dec = info.dec;
  f.type = info.type;
  f.offset = static_cast<int>(info.offset);
  return f;
}

// Numbers and dates are read into one value kept for the purpose: the walks read
// millions of them.
namespace {
xb::Value lectura;
}  // namespace

xb::Value get(const Field& f) { return f.wa->get(f.index); }
double num(const Field& f) {
  f.wa->get(f.index, lectura);
  return lectura.num;
}
std::string text(const Field& f) {
  f.wa->get(f.index, lectura);
  return lectura.str;
}
std::string_view textView(const Field& f) {
  f.wa->get(f.index, lectura);
  return lectura.str;
}
int32_t date(const Field& f) {
  f.wa->get(f.index, lectura);
  return lectura.jd;
}

namespace {

// A text as a character field stores it: cut or padded with blanks.
void textoEn(char* p, const Field& f, std::string_view s) {
  const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(f.len));
  std::memcpy(p, s.data(), n);
  std::memset(p + n, ' ', static_cast<std::size_t>(f.len) - n);
}

bool ponerTexto(const Field& f, std::string_view s) {
  if (f.type != 'C') return false;
  if (char* p = f.wa->fieldBytes(f.index)) textoEn(p, f, s);
  return true;
}

// The stored text of number N in F, kept in F for the next time; false when the field is
// not a number field of the usual widths or N does not fit it (the table layer then
// writes the asterisks and reports it).
bool textoNumero(const Field& f, double n) {
  if (f.type != 'N' || f.len > static_cast<int>(sizeof f.texto)) return false;
  if (f.hayUltimo && std::memcmp(&f.ultimo, &n, sizeof n) == 0) return true;
  if (!xb::writeStrNumber(f.texto, n, f.len, f.dec)) {
    f.hayUltimo = false;
    return false;
  }
  f.ultimo = n;
  f.hayUltimo = true;
  return true;
}

}  // namespace

void put(const Field& f, const xb::Value& v) {
  if (v.isText() && ponerTexto(f, v.str)) return;
  f.wa->put(f.index, v);
}

void put(const Field& f, double n) {
  if (!textoNumero(f, n)) {
    f.wa->put(f.index, xb::Value::number(n, f.len, f.dec));
    return;
  }
  if (char* p = f.wa->fieldBytes(f.index)) std::memcpy(p, f.texto, static_cast<std::size_t>(f.len));
}

void put(const Field& f, std::string_view s) {
  if (!ponerTexto(f, s)) f.wa->put(f.index, xb::Value::text(s));
}
void putDate(const Field& f, int32_t julian) { f.wa->put(f.index, xb::Value::date(julian)); }

Registro::Registro(int a) : wa_(&at(a)) {
  if (wa_->fieldCount() > 0)
    if (char* p = wa_->fieldBytes(1)) base_ = p - wa_->fieldInfo(1).offset;
}

void Registro::put(const Field& f, const xb::Value& v) {
  if (v.isText() && f.type == 'C' && mio(f)) textoEn(base_ + f.offset, f, v.str);
  else if (v.isNumber() && f.type == 'N') put(f, v.num);  // written with the field's width
  else db::put(f, v);
}

void Registro::put(const Field& f, double n) {
  if (mio(f) && textoNumero(f, n)) std::memcpy(base_ + f.offset, f.texto, static_cast<std::size_t>(f.len));
  else db::put(f, n);
}

void Registro::copy(const Field& to, const Field& from) {
  // A character field's bytes go across as they are, without a value in between.
  if (from.type == 'C') put(to, textView(from));
  else put(to, get(from));
}

void Registro::put(const Field& f, std::string_view s) {
  if (f.type == 'C' && mio(f)) textoEn(base_ + f.offset, f, s);
  else db::put(f, s);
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
