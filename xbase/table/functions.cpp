// The work-area functions of expression strings (DELETED(), RECNO(), DBSEEK(), ...).
#include <span>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"
#include "xbase/table/workarea_state.h"

namespace xb {

namespace {

// The area an alias/number argument names, or the current one; nullptr when unused/unknown.
WorkArea* areaArg(std::span<Value> a, size_t i) {
  // A number below 1 means the current area, and any other number goes to w.at(). Text is looked
  // up as an alias and may give nullptr. Any other type, or no argument, means the current area.
  // Callers still check used().
  WorkAreas& w = workAreas();
  if (a.size() > i && a[i].isNumber()) {
    // Fractions are truncated: 2.7 names area 2.
    int n = int(a[i].num);
    if (n < 1) return &w.current();
    return &w.at(n);
  }
  if (a.size() > i && a[i].isText()) return w.find(a[i].str);
  return &w.current();
}

// Gives the current area only when a table is open in it. The functions below treat nullptr as no
// table and answer false, 0, "" or NIL.
WorkArea* cur() {
  WorkArea& w = workAreas().current();
  return w.used() ? &w : nullptr;
}

void setLogical(Value& out, bool b) {
  out.type = VType::Logical;
  out.log = b;
}
void setInt(Value& out, long long n) { out = Value::integer(n); }
// Falls back to DEF when the argument is missing or not a number; fractions are truncated.
int intArg(std::span<Value> a, size_t i, int def) {
  return a.size() > i && a[i].isNumber() ? int(a[i].num) : def;
}

}  // namespace

void registerTableFunctions() {
  FunctionTable& ft = functions();
  ft.addNative("DELETED", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setLogical(out, w && w->deleted());
  });
  ft.addNative("RECNO", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->recno() : 0);
  });
  ft.addNative("EOF", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    // EOF and BOF are true when no table is open, while DELETED and FOUND are false.
    setLogical(out, !w || w->eof());
  });
  ft.addNative("BOF", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setLogical(out, !w || w->bof());
  });
  ft.addNative("FOUND", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setLogical(out, w && w->found());
  });
  // One lambda is registered under both names, so RECCOUNT always equals LASTREC here.
  auto lastrec = [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->lastRec() : 0);
  };
  ft.addNative("LASTREC", lastrec);
  ft.addNative("RECCOUNT", lastrec);
  ft.addNative("ALIAS", [](std::span<Value> a, Value& out) {
    WorkArea* w = areaArg(a, 0);
    // Gives "" for an unknown alias and for an area with no table open.
    out = Value::text(w && w->used() ? w->alias() : std::string());
  });
  ft.addNative("SELECT", [](std::span<Value> a, Value& out) {
    // With a text argument, gives selectNumber's answer for that alias; otherwise gives the
    // current area's number.
    if (!a.empty() && a[0].isText()) setInt(out, workAreas().selectNumber(a[0].str));
    else setInt(out, workAreas().currentNumber());
  });
  ft.addNative("USED", [](std::span<Value> a, Value& out) {
    WorkArea* w = areaArg(a, 0);
    setLogical(out, w && w->used());
  });
  ft.addNative("INDEXORD", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->indexOrd() : 0);
  });
  ft.addNative("ORDCOUNT", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->ordCount() : 0);
  });
  ft.addNative("ORDNAME", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    out = Value::text(w ? w->ordName(intArg(a, 0, 0)) : std::string());
  });
  ft.addNative("ORDKEY", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    int n = 0;
    // A text argument names the order through ordNumber, a number is used as it is, and no
    // argument passes 0 to ordKey.
    if (!a.empty() && a[0].isText()) n = w ? w->ordNumber(a[0].str) : 0;
    else n = intArg(a, 0, 0);
    out = Value::text(w ? w->ordKey(n) : std::string());
  });
  ft.addNative("ORDNUMBER", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    // Without a text argument, gives the current order.
    setInt(out, w && !a.empty() && a[0].isText() ? w->ordNumber(a[0].str) : (w ? w->indexOrd() : 0));
  });
  ft.addNative("ORDBAGNAME", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    out = Value::text(w ? w->ordBagName(intArg(a, 0, 0)) : std::string());
  });
  ft.addNative("ORDKEYCOUNT", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? (long long)w->ordKeyCount(intArg(a, 0, 0)) : 0);
  });
  ft.addNative("ORDDESTROY", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (w && !a.empty() && a[0].isText())
      w->ordDestroy(a[0].str, a.size() > 1 && a[1].isText() ? std::string_view(a[1].str) : std::string_view());
    out = Value::nil();
  });
  ft.addNative("ORDSETFOCUS", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (!w) {
      out = Value::text("");
      return;
    }
    // Text selects by name and a number by position, returning what setOrder returns. With
    // neither, the order is left alone and the name from ordName(0) is reported.
    if (!a.empty() && a[0].isText()) out = Value::text(w->setOrder(std::string_view(a[0].str)));
    else if (!a.empty() && a[0].isNumber()) out = Value::text(w->setOrder(int(a[0].num)));
    else out = Value::text(w->ordName(0));
  });
  ft.addNative("RLOCK", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setLogical(out, w && w->rlock());
  });
  ft.addNative("DBRLOCK", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (!w) return setLogical(out, false);
    // Without a number, the current record is locked; a given record number is converted to
    // uint32_t.
    if (!a.empty() && a[0].isNumber()) setLogical(out, w->rlock(uint32_t(a[0].num)));
    else setLogical(out, w->rlock());
  });
  ft.addNative("DBRUNLOCK", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (w) {
      if (!a.empty() && a[0].isNumber()) w->unlock(uint32_t(a[0].num));
      else w->unlock();
    }
    out = Value::nil();
  });
  ft.addNative("DBRLOCKLIST", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    Array arr;
    if (w)
      for (uint32_t r : w->rlockList()) arr.push_back(Value::integer(r));
    out = Value::array(std::move(arr));
  });
  ft.addNative("FLOCK", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setLogical(out, w && w->flock());
  });
  ft.addNative("DBUNLOCK", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->unlock();
    out = Value::nil();
  });
  ft.addNative("NETERR", [](std::span<Value> a, Value& out) {
    // Gives the flag as it was before a logical argument replaces it; MemoFile::open sets it on a
    // lock conflict.
    bool prev = rt().netErr;
    if (!a.empty() && a[0].isLogical()) rt().netErr = a[0].log;
    setLogical(out, prev);
  });
  ft.addNative("DBSEEK", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (!w || a.empty()) return setLogical(out, false);
    // soft stays empty unless the second argument is logical, so seek applies its own default; a
    // true third argument asks for the last match.
    std::optional<bool> soft;
    if (a.size() > 1 && a[1].isLogical()) soft = a[1].log;
    bool last = a.size() > 2 && a[2].isLogical() && a[2].log;
    setLogical(out, w->seek(a[0], soft, last));
  });
  ft.addNative("FIELDPOS", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    setInt(out, w && !a.empty() && a[0].isText() ? w->fieldPos(a[0].str) : 0);
  });
  ft.addNative("FIELDGET", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (!w) {
      out = Value::nil();
      return;
    }
    // A missing position is passed to get as 0.
    w->get(intArg(a, 0, 0), out);
  });
  ft.addNative("FIELDPUT", [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    if (!w || a.size() < 2) {
      out = Value::nil();
      return;
    }
    int pos = intArg(a, 0, 0);
    // A position outside 1..FCOUNT() gives NIL and writes nothing; otherwise the assigned value
    // itself is returned.
    if (pos < 1 || pos > w->fieldCount()) {
      out = Value::nil();
      return;
    }
    w->put(pos, a[1]);
    out = a[1];
  });
  // FIELD is the same function as FIELDNAME.
  auto fieldname = [](std::span<Value> a, Value& out) {
    WorkArea* w = cur();
    out = Value::text(w ? w->fieldName(intArg(a, 0, 0)) : std::string());
  };
  ft.addNative("FIELDNAME", fieldname);
  ft.addNative("FIELD", fieldname);
  ft.addNative("FCOUNT", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->fieldCount() : 0);
  });
  ft.addNative("HEADER", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->table().headerLength() : 0);
  });
  ft.addNative("RECSIZE", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    setInt(out, w ? w->table().recordLength() : 0);
  });
  ft.addNative("DBFILTER", [](std::span<Value>, Value& out) {
    WorkArea* w = cur();
    out = Value::text(w ? w->filterText() : std::string());
  });
  ft.addNative("FILE", [](std::span<Value> a, Value& out) {
    setLogical(out, !a.empty() && a[0].isText() && fileExists(a[0].str));
  });
  ft.addNative("FERASE", [](std::span<Value> a, Value& out) {
    // Gives -1 without a text argument.
    setInt(out, !a.empty() && a[0].isText() ? fileErase(a[0].str) : -1);
  });
  ft.addNative("FERROR", [](std::span<Value>, Value& out) { setInt(out, fileError()); });
  ft.addNative("__COPYFILE", [](std::span<Value> a, Value& out) {
    // Unlike the other functions here, bad arguments raise error 2010 instead of giving a default.
    if (a.size() < 2 || !a[0].isText() || !a[1].isText()) throw argError(2010, "__COPYFILE");
    copyFile(a[0].str, a[1].str);
    out = Value::nil();
  });
  ft.addNative("DBGOTOP", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->goTop();
    out = Value::nil();
  });
  ft.addNative("DBGOBOTTOM", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->goBottom();
    out = Value::nil();
  });
  ft.addNative("DBGOTO", [](std::span<Value> a, Value& out) {
    // A missing, zero or negative argument becomes record 0.
    if (WorkArea* w = cur()) w->goTo(uint32_t(intArg(a, 0, 0) > 0 ? intArg(a, 0, 0) : 0));
    out = Value::nil();
  });
  ft.addNative("DBSKIP", [](std::span<Value> a, Value& out) {
    // Without an argument, moves one record forward.
    if (WorkArea* w = cur()) w->skip(intArg(a, 0, 1));
    out = Value::nil();
  });
  ft.addNative("DBCOMMIT", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->commit();
    out = Value::nil();
  });
  ft.addNative("DBCOMMITALL", [](std::span<Value>, Value& out) {
    // Acts on every area through workAreas(), even when no table is open in the current one.
    workAreas().commitAll();
    out = Value::nil();
  });
  ft.addNative("DBAPPEND", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->appendBlank();
    out = Value::nil();
  });
  ft.addNative("DBDELETE", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->deleteRecord();
    out = Value::nil();
  });
  ft.addNative("DBRECALL", [](std::span<Value>, Value& out) {
    if (WorkArea* w = cur()) w->recall();
    out = Value::nil();
  });
}

}  // namespace xb
