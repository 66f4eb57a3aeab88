#include <string>

#include "tolvo/traceability/traza.h"
#include "xbase/expr/functions.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"
#include "tolvo/base/bind/tables.h"

namespace tolvo {

namespace {

constexpr std::string_view kProductAlias = "PRODUCTO";
// A product code of 8 digits or more is itself the pack's bar code.
constexpr double kHighestInternalCode = 9999999;

xb::Value productField(std::string_view name) { return db::field(kProductAlias, name); }

xb::Value val(xb::Value text) {
  static const std::string kVal = "VAL";
  return (*xb::functions().find(kVal))(std::span<xb::Value>(&text, 1));
}

// A one-position flag as stored: "S", "N", blank, or anything else.
char flagOf(std::string_view name) {
  const xb::Value v = productField(name);
  if (!v.isText() || v.str.empty()) return ' ';
  return v.str[0];
}

}  // namespace

bool SE_TRAZA() {
  XB_ROUTINE("SE_TRAZA");
  const char traza = flagOf("TRAZA");
  const char forced = flagOf("TRAZA_F");
  // The override decides when it says yes or no; blank leaves it to the product's flag.
  if (forced == 'S' || forced == 'N') return forced == 'S' && (traza == 'S' || traza == 'N' || traza == ' ');
  if (forced != ' ') return false;
  return traza == 'S';
}

xb::Value GET_BEST_BAR() {
  XB_ROUTINE("GET_BEST_BAR");
  // The code's number is the runtime's own VAL(), width and decimals included, as the
  // suite's expression would give it.
  const xb::Value codprod = productField("CODPROD");
  const xb::Value own = codprod.isText() ? val(codprod) : codprod;
  if (own.isNumber() && own.num > kHighestInternalCode) return own;
  const xb::Value codvar = productField("CODVAR");
  // The suite keeps the bar code as a number; tables that hold it as text of digits read
  // the same.
  return codvar.isText() ? val(codvar) : codvar;
}

}  // namespace tolvo
