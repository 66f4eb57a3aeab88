// The work-area operations of the export run in the engine's own terms (USE, SELECT, SEEK,
// INDEX ON, TOTAL, APPEND FROM, COPY TO), bound to xbase/table in one place (db.cpp).
// Field handles (xb::FieldRef) are resolved once per opening so that the walks over a year
// of sales do not look names up per record.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/workarea.h"

namespace pel2tro2::db {

enum class Open { Shared, Exclusive };

// USE TABLE in the lowest free work area (SELECT 0): that area becomes current and its
// number is returned. A missing table ends the run with the table layer's error.
int useNew(std::string_view table, Open mode);
// USE TABLE in the current work area, closing what it held.
void useHere(std::string_view table, Open mode);
void select(int area);
int area();
void close();      // the current area
void closeAll();   // every area; work area 1 becomes current

// SET INDEX TO BAG (no order controls yet: the bag's first order controls) and, when TAG
// is given, ordSetFocus(TAG).
void setIndex(std::string_view bag, std::string_view tag = {});
// INDEX ON KEY TAG BAG TO BAG [FOR FOR]: the bag file is replaced and the new order controls.
void indexOn(std::string_view key, std::string_view bag, std::string_view forCond = {});
// SET RELATION ADDITIVE TO EXPR INTO CHILD (an area number).
void setRelation(std::string_view expr, int childArea);
void setFilter(std::string_view cond);

bool seek(const xb::Value& key);  // by the soft-seek switch; returns FOUND()
bool seekExact(const xb::Value& key);  // as a relation seeks: never soft
void goTop();
void goTo(long rec);
void skip();
bool eof();
long recno();
long lastRec();
void zap();
void appendBlank();
void commit();
// The current record's bytes, and all of them written back at once (same structure).
std::string_view recordImage();
void putRecordImage(std::string_view bytes);

// A field of the current area or of area AREA, as a handle (see xb::FieldRef). A name the
// table lacks stops the run here, before any record is written.
xb::FieldRef fieldRef(std::string_view name);
xb::FieldRef fieldRef(int area, std::string_view name);

// The record just appended in an area, filled in place: each put writes the field's stored
// bytes straight into the record, as FieldRef::put() does, without going through the work
// area field by field. Valid while that area stays on the record (no skip, seek, commit,
// close or further APPEND BLANK there); fields of other areas go the usual way.
class RecordWriter {
 public:
  explicit RecordWriter(int area);
  void put(const xb::FieldRef& f, const xb::Value& v);
  void put(const xb::FieldRef& f, double n);
  void put(const xb::FieldRef& f, std::string_view s);
  void putDate(const xb::FieldRef& f, int32_t julian) { f.put(xb::Value::date(julian)); }
  // put(TO, FROM's value) for a field FROM of another area.
  void copy(const xb::FieldRef& to, const xb::FieldRef& from);
 private:
  bool inRecord(const xb::FieldRef& f) const { return base_ && &f.area() == wa_; }
  xb::WorkArea* wa_;
  char* base_ = nullptr;
};

// The current area's table is only read from here on (until closed): sequential records
// come from the read-ahead window even when it is open shared.
void readOnlyWalk();

// A walk that only reads shared tables (no record is locked or changed in them): their
// sequential records come from the read-ahead window, and their bags' read locks are taken
// once for a stretch of seeks and skips. renew() ends the stretch and starts the next one,
// so that workstations writing those tables wait no longer than one stretch.
// With STRETCH, step() counts the records walked and renews every STRETCH of them. A table
// closed under the walk (a run that stops half-way closes everything) is left alone.
class ReadWalk {
 public:
  explicit ReadWalk(std::vector<int> areas, int stretch = 0);
  ~ReadWalk();
  ReadWalk(const ReadWalk&) = delete;
  ReadWalk& operator=(const ReadWalk&) = delete;
  void renew();
  void step() {
    if (stretch_ && ++walked_ == stretch_) {
      walked_ = 0;
      renew();
    }
  }
 private:
  void take();
  void release();
  struct Held {
    std::unique_ptr<xb::cdx::Bag::ReadLock> lock;
    int area;
    uint64_t generation;  // of the area's opening when taken
  };
  std::vector<int> areas_;
  std::vector<uint64_t> generations_;  // of each area's opening when the walk began
  std::vector<Held> held_;             // taken in area order
  int stretch_ = 0, walked_ = 0;
};

// Table commands on the current area.
void copyStructureTo(std::string_view table);
// TOTAL ON KEY FIELDS ... TO TABLE [FOR FOR]
void totalTo(std::string_view key, const std::vector<std::string>& fields, std::string_view table,
             std::string_view forCond = {});
void appendFrom(std::string_view table, std::string_view forCond = {});
void copyTo(std::string_view table);
// COPY TO FILE DELIMITED: the table's records, one CR LF line each, then 0x1A; a table
// without records gives an empty file (the suite's importers take that as "nothing").
void copyDelimited(std::string_view file);

// Files of the working directory, names resolved case-blind.
bool fileExists(std::string_view name);
void fileCopy(std::string_view from, std::string_view to);
void fileErase(std::string_view name);

}  // namespace pel2tro2::db
