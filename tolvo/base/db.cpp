#include "tolvo/base/db.h"

#include <algorithm>

#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace tolvo::db {

bool fileExists(std::string_view name) { return xb::fileExists(name); }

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

void use(std::string_view name, std::string_view alias, std::string_view /*driver*/) {
  // One table driver exists (DBFCDX), so a named driver opens the same way.
  xb::rt().netErr = false;
  xb::useArea(name, alias, std::nullopt, /*newArea=*/false);
}
bool netErr() { return xb::rt().netErr; }
void setIndex(std::string_view bag) {
  xb::WorkArea& a = xb::area();
  a.ordListAdd(bag);
  // A bag the open already attached (the production bag) gets no controlling order from
  // a second attach; the routine wants the bag's first order in control.
  if (a.indexOrd() != 0) return;
  for (int n = 1; n <= a.ordCount(); ++n) {
    if (xb::lower(a.ordBagName(n)) == xb::lower(bag)) {
      a.setOrder(n);
      return;
    }
  }
}
void setOrder(std::string_view order) {
  const std::string_view digits = xb::alltrimView(order);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
    xb::area().setOrder(static_cast<int>(xb::valNumber(digits)));
  else
    xb::area().setOrder(digits);
}
void close() { xb::area().close(); }
void closeAll() { xb::closeAll(); }

bool seek(const xb::Value& key) { return xb::area().seek(key); }
void goTop() { xb::area().goTop(); }
void goTo(long recno) { xb::area().goTo(static_cast<uint32_t>(recno)); }
void skip(long n) { xb::area().skip(n); }
bool eof() { return xb::area().eof(); }
long recno() { return static_cast<long>(xb::area().recno()); }
void setFilter(std::string_view condition) { xb::area().setFilter(condition); }

xb::Value field(std::string_view name) { return xb::area().get(name); }
void replace(std::string_view name, const xb::Value& v) { xb::area().put(name, v); }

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
void commitAll() { xb::commitAll(); }

}  // namespace tolvo::db
