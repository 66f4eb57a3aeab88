#include "pel2tro2/ventas.h"
#include "xbase/core/numeric.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// Z closure of the current compenca document: the first visible closure of its point of
// sale whose last ticket is at or after the document's first ticket. The fiscal number is
// the document's own (compenca), since trova_1 is current here and its NU_FISCAL is not
// assigned yet.
double GET_ZETA(Ventas& v) {
  XB_ROUTINE("GET_ZETA");
  if (v.headerNuFiscal.num() == 0) return 0;
  const int previous = db::area();
  const double ptoVta = v.headerPtoVta.num();
  db::select(v.aCompitem);
  const std::string key = std::string(v.headerCompte.text()) + xb::strNumber(v.headerNumber.num(), 6, 0);
  std::string sought = xb::strNumber(ptoVta, 2, 0);
  if (db::seek(xb::Value::text(key))) {
    const double nut = v.itemNut.num();
    sought += xb::strNumber(nut, 8, 0);
    v.LAST_NUT = nut;
    v.itemsOf = key;
  } else {
    sought += xb::strNumber(v.LAST_NUT, 8, 0);
  }
  db::select(v.aLogZeta);
  db::seek(xb::Value::text(sought));  // soft seek is on for the whole walk
  double zeta = 0;
  if (v.zetaPtoVta.num() == ptoVta && v.zetaNut.num() != 0) zeta = v.zetaZeta.num();
  db::select(previous);
  return zeta;
}

}  // namespace pel2tro2
