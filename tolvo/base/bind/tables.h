// The work-area operations of the application (the tools module's routines and the export
// run), in the engine's terms (SELECT, USE, SEEK, RLOCK, INDEX ON, TOTAL, APPEND FROM...).
// One place binds them to xbase/table. Field handles (xb::FieldRef) are resolved once per
// opening so that the walks over a year of sales do not look names up per record.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/workarea.h"

namespace tolvo::db {

// Files of the working directory, names resolved case-blind.
bool fileExists(std::string_view name);  // FILE()
void fileCopy(std::string_view from, std::string_view to);
// ERASE to clear the way: a missing file is fine; one that cannot be erased stops the
// routine with BASE/2016 Write error naming it.
void fileErase(std::string_view name);

int area();                 // SELECT()
std::string alias();        // ALIAS() of the current area, "" when it holds no table
int areaOf(std::string_view alias);  // 0 when no area has it
void select(int area);
void selectAlias(std::string_view alias);
void selectFree();          // SELECT 0
// The routines' rule on leaving: the caller's area (noted by its alias) is selected again
// when it held a table; otherwise the area the routine used stays current.
void backTo(const std::string& callerAlias);

// The caller's area put back by scope, so that every return and an error on the way leave
// alike. Made as CallerArea caller; it follows the rule above: the caller's alias is noted
// and selected again on leaving, when the caller's area held a table and it is still open.
// Made by CallerArea::byNumber(), the area is noted by its number and selected again
// whatever it holds (as the runtime's own commands keep it).
class CallerArea {
 public:
  CallerArea() : alias_(db::alias()) {}
  static CallerArea byNumber() { return CallerArea(area()); }
  ~CallerArea();
  CallerArea(const CallerArea&) = delete;
  CallerArea& operator=(const CallerArea&) = delete;
  // Selects the caller's area now (a routine that goes on with it before leaving).
  void back() const;

 private:
  explicit CallerArea(int number) : number_(number) {}
  std::string alias_;
  int number_ = 0;  // 0: noted by alias
};

// USE NAME [ALIAS] [VIA] in the current area, shared or exclusive by SET EXCLUSIVE. A table
// held elsewhere in a conflicting mode stops the run right here with the table layer's open
// error naming it: a routine that opens its table directly never goes on into an empty area.
void use(std::string_view name, std::string_view alias = {}, std::string_view driver = {});
// The same USE for the routines that handle a held table themselves (NETUSE's retries, a
// notice or the alarm): false leaves the area empty with the network-error flag set.
bool tryUse(std::string_view name, std::string_view alias = {}, std::string_view driver = {});
bool netErr();

// USE for a run that cannot go on without the table: one missing or held elsewhere in a
// conflicting mode stops it with the table layer's open error, naming the table.
enum class Open { Shared, Exclusive };
// In the lowest free work area (SELECT 0): that area becomes current and its number is
// returned.
int useNew(std::string_view table, Open mode);
// The same with SET INDEX TO BAG (and TAG in control, when given): one step's opening a line.
int useNew(std::string_view table, Open mode, std::string_view bag, std::string_view tag = {});
// An interface table of the export, opened exclusive in a free area and emptied (ZAP).
int useNewAndZap(std::string_view table);
// In the current work area, closing what it held.
void useHere(std::string_view table, Open mode);
void close();               // current area
void closeAll();            // every area; work area 1 becomes current

// SET INDEX TO BAG, attached to the others: when no order controls, the bag's first order
// does; with TAG, ordSetFocus(TAG).
void setIndex(std::string_view bag, std::string_view tag = {});
// SET ORDER TO: a number ("2") or a tag name; the order that controlled before ("" for
// record order), for putting it back.
std::string setOrder(std::string_view order);
void setOrder(int n);                   // SET ORDER TO N (0: record order)
void clearIndex();                      // SET INDEX TO: no bag, record order
int indexOrd();                         // INDEXORD(): 0 in record order
int ordCount();                         // the orders of the open bags
std::string ordBagName(int n);          // ORDBAGNAME(N): the bag of order N, without folder
// INDEX ON KEY TAG BAG TO BAG [FOR FOR]: the bag file is replaced and the new order controls.
void indexOn(std::string_view key, std::string_view bag, std::string_view forCond = {});
// SET RELATION ADDITIVE TO EXPR INTO CHILD (an area number).
void setRelation(std::string_view expr, int childArea);
// SET RELATION TO (none) in area AREA; nothing when it holds no table.
void clearRelations(int area);
// Which opening of a table area AREA holds: it changes with every USE there, so that
// handles kept across calls are taken again for a new opening.
uint64_t opening(int area);
void setFilter(std::string_view condition);  // "" clears it

bool seek(const xb::Value& key);  // under SET SOFTSEEK; FOUND()
bool seekExact(const xb::Value& key);  // as a relation seeks: never soft
bool found();  // FOUND(): the last seek found its key
void goTop();
void goBottom();
void goTo(long recno);
void skip(long n = 1);
bool eof();
bool bof();
bool deleted();     // DELETED(): the current record is marked
void deleteRecord();  // DELETE
void recall();        // RECALL
long recno();
long lastRec();

xb::Value field(std::string_view name);
xb::Value field(std::string_view alias, std::string_view name);  // ALIAS->NAME
void replace(std::string_view name, const xb::Value& v);

struct FieldInfo {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
};
std::vector<FieldInfo> fields();
xb::Value fieldAt(int index);  // 0-based

// A field of the current area or of area AREA, as a handle (see xb::FieldRef). A name the
// table lacks stops the run here, before any record is written.
xb::FieldRef fieldRef(std::string_view name);
xb::FieldRef fieldRef(int area, std::string_view name);

// Field TO takes field FROM (another area's, as a rule): a step's copies kept as lists of
// such pairs, their handles taken once.
struct FieldCopy {
  xb::FieldRef to, from;
  void operator()() const { to.put(from.get()); }
};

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

bool rlock();       // current record (releases the area's other record locks)
bool flock();       // whole table
void unlock();
void appendBlank(); // network-error flag set when the append lock is refused
// APPEND BLANK for a run that cannot go on without the record: a refused append lock stops
// it with the table layer's error.
void appendBlankOrStop();
void commit();      // current area
void commitAll();
void zap();
// BAG, built anew by a later step over TABLE, which the run empties and fills before then:
// should the run end early (a stop, an error), the bag is rebuilt from the table as it is
// left (xb::WorkAreas::keepBagInStep).
void keepBagInStep(std::string_view table, std::string_view bag);
// The current record's bytes, and all of them written back at once (same structure).
std::string_view recordImage();
void putRecordImage(std::string_view bytes);

// The current area's table is only read from here on (until closed): sequential records
// come from the read-ahead window even when it is open shared.
void readOnlyWalk();

// A walk that only reads shared tables (no record is locked or changed in them): their
// sequential records come from the read-ahead window, and their bags' read locks are taken
// once for a stretch of seeks and skips. renew() ends the stretch once it has lasted long
// enough and starts the next one after a pause of kTurnSeconds with the bags free, so that
// workstations writing those tables wait no longer than one stretch: a writer blocked on a
// bag's lock is woken when the lock goes, but a read lock asked again at once would be
// granted before the writer runs (the system does not queue readers behind a waiting
// writer), and the writer would wait for the next stretch, and the next. A stretch lasts
// kShortestStretch while writers come in during the pauses, and twice as long after each
// pause nobody used, up to kLongestStretch: a walk nobody writes beside pauses seldom.
// With STRETCH, step() counts the records walked and tries renew() every STRETCH of them.
// A table closed under the walk (a run that stops half-way closes everything) is left
// alone.
class ReadWalk {
 public:
  static constexpr double kShortestStretch = 0.02, kLongestStretch = 0.16, kTurnSeconds = 0.001;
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
  // The sum of the held bags' generations: it moves when any of them was written.
  uint64_t generations() const;
  struct Held {
    std::unique_ptr<xb::cdx::Bag::ReadLock> lock;
    xb::cdx::Bag* bag;
    int area;
    uint64_t generation;  // of the area's opening when taken
  };
  std::vector<int> areas_;
  std::vector<uint64_t> generations_;  // of each area's opening when the walk began
  std::vector<Held> held_;             // taken in area order
  int stretch_ = 0, walked_ = 0;
  double taken_ = 0;                  // when the stretch began (platform clock)
  double lasts_ = kShortestStretch;  // how long this stretch may last
};

// The export's walk over a period: area A from its first record dated FROM or later (a soft
// seek in its controlling date order) while DATE stays up to TO, EACH called on every
// record, A selected before the seek and again before each step (the wrapper's skip, where
// a stop a signal asked for ends the run). WALK, when given, counts the records and
// renews its read locks every stretch of them.
template <class Each>
void forEachInPeriod(int area, const xb::FieldRef& date, int32_t from, int32_t to, ReadWalk* walk,
                     Each&& each) {
  xb::WorkArea& a = xb::area(area);
  xb::select(area);
  for (a.seek(xb::Value::date(from), true); !a.eof() && date.date() <= to; xb::select(area), skip()) {
    if (walk) walk->step();
    each();
  }
}

// Table commands on the current area.
void copyStructureTo(std::string_view table);
// TOTAL ON KEY FIELDS ... TO TABLE [FOR FOR]
void totalTo(std::string_view key, const std::vector<std::string>& fields, std::string_view table,
             std::string_view forCond = {});
void appendFrom(std::string_view table, std::string_view forCond = {});
// The same, EACH called on every record as soon as it is appended (still current).
void appendFrom(std::string_view table, std::string_view forCond, const std::function<void()>& each);
void copyTo(std::string_view table);
// COPY TO FILE DELIMITED: the table's records, one CR LF line each, then 0x1A; a table
// without records gives an empty file (the suite's importers take that as "nothing").
void copyDelimited(std::string_view file);

}  // namespace tolvo::db
