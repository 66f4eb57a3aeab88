#include "tolvo/base/plat.h"
#include "tolvo/products/estadistica.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace tolvo {

xb::Value& panelVar(const char* name) {
  xb::Value* v = xb::memvars().find(name);
  if (!v) throw xb::noVariable(name);
  return *v;
}

std::string productAlias() {
  const xb::Value& a = panelVar("AREA_P");
  return a.isText() && !xb::alltrim(a.str).empty() ? xb::alltrim(a.str) : std::string("producto");
}

xb::WorkArea& productArea() { return xb::area(productAlias()); }

bool tilsen() { return xb::upper(plat::env("TILSEN")).rfind("SI", 0) == 0; }

double numberOf(const xb::Value& v) { return v.isNumber() ? v.num : 0; }

}  // namespace tolvo
