/*
 * Helpers that the statistics screen and the product panel share: they read the AREA_P host
 * variable, the TILSEN environment switch and numeric values.
 */
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/products/estadistica.h"
#include "xbase/core/text.h"
#include "tolvo/base/bind/tables.h"

namespace tolvo {

std::string productAlias() {
  const xb::Value& a = HostVar("AREA_P").ref();
  return a.isText() && !xb::alltrim(a.str).empty() ? xb::alltrim(a.str) : std::string("producto");
}

xb::Value productField(std::string_view name) { return db::field(productAlias(), name); }

// Any TILSEN value that begins with SI in any letter case, such as "si" or "Sim", turns the switch
// on.
bool tilsen() { return xb::upper(plat::env("TILSEN")).rfind("SI", 0) == 0; }

double numberOf(const xb::Value& v) { return v.isNumber() ? v.num : 0; }

}  // namespace tolvo
