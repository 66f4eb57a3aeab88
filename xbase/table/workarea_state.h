// Inside of a work area, shared by the work-area, order and function sources.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "xbase/expr/expr.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/dbf.h"
#include "xbase/table/workarea.h"

namespace xb {

struct Order {
  cdx::Bag* bag = nullptr;
  cdx::Tag* tag = nullptr;
  std::string name;      // upper case
  Expr key;
  Expr forCond;          // !valid() when none
  char keyType = 'C';    // learnt from the key's value on a blank record
  int keyLen = 0;
  bool descending = false;
};

struct KeyImage {        // a record's entry in one order: in the order or not, and its key
  bool in = false;
  std::string key;
};

struct WorkArea::State : WorkArea::Cursor {
  std::unique_ptr<DbfTable> t;
  std::string alias;
  std::vector<char> rec;        // current record (our copy, the one changes are made in)
  // The current record's bytes (cur): REC, or the table's read-ahead window while the
  // record is only being read (a sequential walk copies nothing). own() before changing it.
  char* own() {
    if (cur != rec.data()) {
      std::memcpy(rec.data(), cur, rec.size());
      cur = rec.data();
    }
    return rec.data();
  }
  std::vector<char> blank;      // the blank record (phantom record at EOF)
  std::vector<KeyImage> oldKeys;
  std::vector<std::unique_ptr<cdx::Bag>> bags;
  std::vector<Order> orders;    // order numbers - 1
  bool tagSynced = false;       // the controlling tag's cursor stands on the current record
  Expr filter;
  std::string filterText;
  struct Relation {
    int child;
    Expr expr;
    std::string text;
  };
  std::vector<Relation> relations;
  Expr locateFor;
  bool inRelationSync = false;
};

// Makes area N current for the life of the guard (evaluating keys, filters, relations).
class CurrentAreaGuard {
 public:
  explicit CurrentAreaGuard(int n);
  ~CurrentAreaGuard();
  CurrentAreaGuard(const CurrentAreaGuard&) = delete;
  CurrentAreaGuard& operator=(const CurrentAreaGuard&) = delete;
 private:
  int saved_;
};

void registerTableFunctions();

}  // namespace xb
