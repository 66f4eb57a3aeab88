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
  if (db::num(v.encNuFiscal) == 0) return 0;
  const int anterior = db::area();
  const double ptoVta = db::num(v.encPtoVta);
  db::select(v.aCompitem);
  const std::string clave = db::text(v.encCompte) + xb::strNumber(db::num(v.encNumero), 6, 0);
  std::string busca = xb::strNumber(ptoVta, 2, 0);
  if (db::seek(xb::Value::text(clave))) {
    const double nut = db::num(v.itemNut);
    busca += xb::strNumber(nut, 8, 0);
    v.LAST_NUT = nut;
    v.itemsDe = clave;
  } else {
    busca += xb::strNumber(v.LAST_NUT, 8, 0);
  }
  db::select(v.aLogZeta);
  db::seek(xb::Value::text(busca));  // soft seek is on for the whole walk
  double zeta = 0;
  if (db::num(v.zetaPtoVta) == ptoVta && db::num(v.zetaNut) != 0) zeta = db::num(v.zetaZeta);
  db::select(anterior);
  return zeta;
}

}  // namespace pel2tro2
