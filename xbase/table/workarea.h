// Work areas: numbered slots that each hold an open table with its alias, record pointer,
// orders, filter, relations and locks, as xBase programs see them. Application code reads
// like the xBase original:
//
//   useArea("movim", "MOV", /*shared=*/true);       // USE movim ALIAS MOV SHARED NEW
//   area().setIndex({"movim"}); area().setOrder("FECHA");
//   if (area().seek(Value::date(d))) { ... area().get("IMPORTE") ... }
//   area("MOV").skip();
//
// Every table operation goes through the runtime context (rt().areas), so tests that call
// resetRuntime() start with no tables open.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/runtime.h"
#include "xbase/core/value.h"
#include "xbase/table/dbf.h"
#include "xbase/table/field_decode.h"

namespace xb {

class WorkAreas;
class Expr;
namespace cdx {
class Bag;
class Tag;
}  // namespace cdx
struct Order;
struct KeyImage;

class WorkArea {
 public:
  explicit WorkArea(int number);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  bool used() const;                 // a table is open here
  const std::string& alias() const;  // "" when unused
  DbfTable& table();                 // the open table (DBCMD/2001 "Workarea not in use" otherwise)
  uint64_t generation() const { return generation_; }  // changes on every USE / close

  // --- opening and closing (USE / CLOSE) ---
  // Opens TABLE here (closing what was open). Sharing conflict: returns false, NETERR set.
  bool use(const std::string& path, std::string_view alias, bool shared, bool readonly);
  void close();

  // --- navigation ---
  void goTop();
  void goBottom();
  void goTo(uint32_t rec);           // GOTO: out of range -> phantom record, EOF and BOF
  inline void skip(long n = 1);
  bool eof() const { return c_->eof; }
  bool bof() const;
  bool found() const;
  uint32_t recno() const;
  uint32_t lastRec();                // LASTREC() / RECCOUNT()
  bool deleted() const;

  // --- fields (positions are 1-based as in FIELDPOS/FIELDGET) ---
  int fieldCount() const;
  int fieldPos(std::string_view name) const;   // 0 when none
  std::string fieldName(int pos) const;        // "" when out of range
  const FieldInfo& fieldInfo(int pos) const;
  Value get(std::string_view name) const;      // unknown name: BASE/1003 "Variable does not exist"
  Value get(int pos) const;
  inline void get(int pos, Value& out) const;  // reuses OUT (hot paths)
  // REPLACE: text cut/padded, numbers written as STR writes them (too wide: asterisks and
  // DBFCDX/1021), wrong type DBFCDX/1020; shared table with the record unlocked DBFCDX/1022.
  void put(std::string_view name, const Value& v);
  void put(int pos, const Value& v);
  // The current record's bytes (deletion flag first), and a whole-record replacement:
  // the raw copies of COPY TO / APPEND FROM / TOTAL between identical structures.
  const char* recordBytes() const;
  void putRecordBytes(const char* bytes);
  // Field POS of the current record to be written in place, as put() writes it (the record
  // becomes changed; the same lock and read-only errors); nullptr on the phantom record or
  // for a position out of range. The caller writes exactly the field's stored form.
  char* fieldBytes(int pos);

  // --- records ---
  // APPEND BLANK. Shared: the new record stays locked (other record locks released);
  // a failed append lock sets NETERR and returns false.
  bool appendBlank();
  void deleteRecord();               // DELETE
  void recall();                     // RECALL
  void commit();                     // writes the pending record (and its keys)
  void zap();                        // DBFCDX/1023 when shared
  void pack();                       // DBFCDX/1023 when shared
  void reindex();                    // REINDEX: every tag of the attached bags built anew

  // --- locks ---
  bool rlock();                      // RLOCK(): releases the area's other record locks
  bool rlock(uint32_t rec);          // DBRLOCK(n): adds a lock
  bool flock();
  void unlock();                     // UNLOCK: commit, release record and file locks
  void unlock(uint32_t rec);         // DBRUNLOCK(n)
  std::vector<uint32_t> rlockList() const;

  // --- orders ---
  // SET INDEX TO bags: closes the bags open here (ordListClear), attaches BAGS ({} only
  // closes); the first tag of the first bag becomes controlling.
  void setIndex(const std::vector<std::string>& bags);
  // ordListAdd: attaches one more bag; when no order controls, its first tag does.
  void ordListAdd(std::string_view bag);
  // Closes the bags but the production bag, which stays open while SET AUTOPEN is on; no
  // order controls afterwards.
  void ordListClear();
  // Closes every bag, the production bag too: for a bag about to be made anew.
  void closeBags();
  // ordSetFocus by number (0 = natural order) or tag name (unknown: none controls).
  // Returns the previous controlling tag's name ("" when none).
  std::string setOrder(int n);
  std::string setOrder(std::string_view tag);
  int indexOrd() const;              // INDEXORD(): 0 = none
  int ordCount() const;
  std::string ordName(int n = 0) const;      // 0 = controlling order
  std::string ordKey(int n = 0) const;
  std::string ordFor(int n = 0) const;
  std::string ordBagName(int n = 0) const;   // bag file name without directory/extension
  int ordNumber(std::string_view tag) const; // 0 when none
  char orderKeyType(int n = 0) const;        // 'C' 'N' 'D' 'L' 'T'
  int orderKeyLength(int n = 0) const;
  bool orderDescending(int n = 0) const;
  bool orderUnique(int n = 0) const;
  uint64_t ordKeyCount(int n = 0);
  // INDEX ON key TAG tag [TO bag] [FOR cond] [UNIQUE] [DESCENDING]: the tag is built over
  // the table and becomes controlling; the pointer goes to the top. BAG "" = production bag.
  void indexOn(std::string_view key, std::string_view tag, std::string_view bag = {},
               std::string_view forCond = {}, bool unique = false, bool descending = false,
               bool additive = true);
  // ordDestroy(tag [, bag]): removes the tag from its bag; the bag file is deleted with its
  // last tag. Order numbers after it move down; a destroyed controlling order leaves none.
  void ordDestroy(std::string_view tag, std::string_view bag = {});
  // SEEK. SOFT defaults to SET SOFTSEEK. Text keys match as prefixes; LAST finds the last.
  bool seek(const Value& key, std::optional<bool> soft = std::nullopt, bool last = false);
  // The current record's key in order N (0 = controlling), as stored in the bag: the
  // controlling order's entry under its cursor when the pointer came there through it.
  std::string currentKey(int n = 0);
  // The bags open here, in attaching order (valid until the next SET INDEX / close).
  std::vector<cdx::Bag*> bagList() const;

  // --- filter, relations, LOCATE ---
  void setFilter(std::string_view text);   // "" clears
  std::string filterText() const;
  // SET RELATION TO expr INTO child (additive). The child is positioned after every move.
  void setRelation(std::string_view exprText, int childArea);
  void clearRelations();
  bool locate(std::string_view forText);   // from the top in the controlling order
  bool continueLocate();

  // The part of the state that a walk reads on every record, where inline code reaches it.
  struct Cursor {
    const char* cur = nullptr;          // the current record's bytes (see State)
    const FieldInfo* fields = nullptr;  // the table's visible fields, for reading them fast
    DbfTable* tbl = nullptr;            // the open table, nullptr when none
    int fieldCount = 0;
    uint32_t recno = 0;
    bool eof = true, bof = true, found = false;
    bool dirty = false;           // the record buffer holds changes not yet written
    bool appended = false;        // the current record was appended and not yet committed
    bool keysTaken = false;       // old keys captured for the pending change
    bool plainWalk = true;        // no filter and no relations
    int controlling = 0;          // 1-based, 0 = natural order
  };
  struct State;
 private:
  friend class WorkAreas;
  void getSlow(int pos, Value& out) const;
  void skipSlow(long n);
  void newState();
  void walkChanged();
  // record buffer and keys
  void flushRecord();
  void beginChange();
  void reread();
  KeyImage keyImage(const Order& o);
  void updateKeys();
  // cursor
  bool load(uint32_t rec);
  void setPhantom(bool eof, bool bof);
  bool visible();
  uint32_t cursorFirst();
  uint32_t cursorLast();
  uint32_t cursorNext();
  uint32_t cursorPrev();
  bool firstVisible();
  bool lastVisible();
  bool stepVisible(int dir);
  void syncRelations();
  bool locateFromHere();
  // orders
  void attachBag(const std::string& path, bool putFirst, bool control = true);
  Order makeOrder(cdx::Bag* bag, cdx::Tag& tag);
  Value blankValue(const Expr& e);  // E evaluated on a blank record
  void rebuildOrders();
  int orderIndex(int n) const;  // 0-based index of order N (0 = controlling); -1 none
  std::string findBag(std::string_view name) const;

  int number_;
  uint64_t generation_ = 0;
  std::unique_ptr<State> s_;
  Cursor* c_;  // the Cursor part of *s_
};

// A field of the current record: text-stored kinds are decoded here, in the caller's loop.
[[gnu::always_inline]] inline void WorkArea::get(int pos, Value& out) const {
  const Cursor& c = *c_;
  if (unsigned(pos - 1) < unsigned(c.fieldCount) && !c.eof &&
      decodeTextField(c.fields[pos - 1], c.cur, out)) [[likely]]
    return;
  getSlow(pos, out);
}

// The sequential walk (natural order, nothing hidden, nothing pending, no children to move)
// takes the next record straight from the table's read-ahead window.
[[gnu::always_inline]] inline void WorkArea::skip(long n) {
  Cursor& c = *c_;
  if (n == 1 && c.plainWalk && !c.eof && c.controlling == 0 && !(c.dirty | c.appended | c.keysTaken) &&
      c.tbl && !rt().set.deleted) {
    uint32_t next = c.recno + 1;
    if (const char* p = next <= c.tbl->knownCount() ? c.tbl->peek(next) : nullptr) {
      c.cur = p;
      c.recno = next;
      c.bof = c.found = false;
      return;
    }
  }
  skipSlow(n);
}

// The runtime's work areas (rt().areas): numbered from 1, aliases, the current one.
class WorkAreas {
 public:
  WorkAreas();
  ~WorkAreas();
  WorkArea& current();
  int currentNumber() const { return current_; }
  WorkArea& at(int n);                       // creates the slot; n >= 1
  WorkArea* find(std::string_view alias);    // case-blind; nullptr when unknown
  int select(int n);                         // SELECT n (0 = lowest free); returns it
  int select(std::string_view alias);        // SELECT alias; BASE/1002 when unknown
  int selectNumber(std::string_view alias) const;  // SELECT('x'): 0 when unknown
  int lowestFree() const;
  void closeAll();                           // CLOSE ALL; area 1 becomes current
  // The areas with a table open, lowest number first. FN may move pointers or commit, but
  // must not open or close tables.
  std::vector<WorkArea*> openAreas();
  void forEachOpen(const std::function<void(WorkArea&)>& fn);
  // DBCOMMITALL: every open area writes its pending record (and keys) and its header
  // changes; the current area stays current.
  void commitAll();
  uint64_t nextGeneration() { return ++gen_; }
  int fileError = 0;                         // FERROR() of the last file function

  // A program's own work tables are emptied and filled without their bags, which it builds
  // anew, in bulk, at the step that needs them: from the table's first change to that build
  // the bag on disk holds the keys of the records it had before. keepBagInStep(TABLE, BAG)
  // names such a bag and deletes it at once (BASE/2016 Write error naming it when it
  // cannot be deleted), so that a program killed before the step leaves none; bringKeptBagsInStep(), for a program that ends before its steps are
  // done (a stop, an error), closes every table and rebuilds each named bag that exists from
  // its table as it stands (an emptied table empties it), deleting one it cannot rebuild,
  // so that nobody finds a bag whose keys are not its table's records. Returns false when a
  // bag had to be deleted; throws the first error met closing a table (which stays as that
  // error left it) or deleting a bag (BASE/2016 Write error naming it) once every bag was
  // seen to.
  void keepBagInStep(std::string_view table, std::string_view bag);
  bool bringKeptBagsInStep();
 private:
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index = number - 1
  std::vector<std::pair<std::string, std::string>> keptBags_;  // (table, bag) as named
  int current_ = 1;
  uint64_t gen_ = 0;
};

// rt().areas, created on first use (also installs the field access of expressions and
// registers the work-area functions of expression strings).
WorkAreas& workAreas();
// Call once at start-up (or let workAreas() do it): installs AreaAccess and the built-ins.
void initTableLayer();

// USE table [ALIAS alias] [SHARED|EXCLUSIVE] [NEW] [READONLY]. SHARED defaults to
// !SET EXCLUSIVE. Returns the area number, or 0 when the table is in use elsewhere in a
// conflicting mode (NETERR() true). A missing table throws DBFCDX/1001; an alias already
// in use DBCMD/1011.
int useArea(std::string_view table, std::string_view alias = {}, std::optional<bool> shared = std::nullopt,
            bool newArea = true, bool readonly = false);
WorkArea& area();                        // the current work area
WorkArea& area(std::string_view alias);  // BASE/1002 "Alias does not exist" when unknown
WorkArea& area(int n);
// A field found once by name, for the walks that read and write the same fields record
// after record: its area and position, valid while the table stays open there. A name the
// table lacks keeps position 0; using it then goes by name and raises the table layer's
// usual error (BASE/1003).
class FieldRef {
 public:
  FieldRef() = default;
  FieldRef(WorkArea& area, std::string_view name);
  WorkArea& area() const { return *wa_; }
  const std::string& name() const { return name_; }
  int pos() const { return pos_; }                         // 0 when the table lacks it
  const FieldInfo& info() const { return wa_->fieldInfo(pos_); }
  Value get() const { return pos_ ? wa_->get(pos_) : wa_->get(name_); }
  // The value read into the handle's own storage, valid until the next read through this
  // handle: the walks read a few fields of every record of a year without a value each.
  const Value& read() const {
    if (pos_) wa_->get(pos_, value_);
    else value_ = wa_->get(name_);
    return value_;
  }
  double num() const { return read().num; }
  std::string_view text() const { return read().str; }   // as stored, blanks included
  int32_t date() const { return read().jd; }
  void put(const Value& v) const;
  // A number in the field's width and decimals; a text cut or padded to a character field.
  void put(double n) const;
  void put(std::string_view s) const;
  char* bytes() const { return wa_->fieldBytes(pos_); }    // as WorkArea::fieldBytes()

  // The stored forms put() writes, for a caller writing the record's bytes itself: a text
  // cut or padded into a character field's bytes at TO; a number's stored text (valid until
  // the next call), nullptr when the field is not a number field or N does not fit it
  // (put() then reports it).
  void writeText(char* to, std::string_view s) const;
  const char* numberText(double n) const;
  char type() const { return type_; }          // 0 when the table lacks it
  int len() const { return len_; }
  uint32_t offset() const { return offset_; }  // of its bytes in the record

 private:
  WorkArea* wa_ = nullptr;
  std::string name_;
  int pos_ = 0;
  char type_ = 0;
  uint16_t len_ = 0;
  uint8_t dec_ = 0;
  uint32_t offset_ = 0;
  mutable Value value_;
  mutable char numberText_[24] = {};  // numberText()'s answer
};

// USE as useArea() does, for a program that cannot go on without the table: one held
// elsewhere in a conflicting mode raises DBFCDX/1001 Open error (DOS Error 32) naming the
// file, instead of leaving the area empty with NETERR() set. Returns the area.
WorkArea& openArea(std::string_view table, std::string_view alias = {},
                   std::optional<bool> shared = std::nullopt, bool newArea = true,
                   bool readonly = false);
int select(std::string_view alias);      // SELECT alias
int select(int n);                       // SELECT n (0 = lowest free)
void closeAll();
void commitAll();                        // DBCOMMITALL

// dbCreate(path, fields): path without extension gets ".dbf"; the memo file is created
// when a memo field is present.
void dbCreate(std::string_view path, const std::vector<FieldSpec>& fields);

}  // namespace xb
