#include "pel2tro2/ventas.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// Is the current trova_1z group's closure complete? It is when the first item of the
// group's point of sale sold after the group's day carries a ticket number at or past the
// closure's last ticket; with no such item the closure may still be open.
bool ES_EL_ULTI(Ventas& v) {
  XB_ROUTINE("ES_EL_ULTI");
  const xb::FieldRef gDate = db::fieldRef(v.aTrova1z, "FECHA"), gPtoVta = db::fieldRef(v.aTrova1z, "PTO_VTA");
  const int32_t fecha = gDate.date();
  const double ptoVta = gPtoVta.num();
  const double nutZeta = v.zetaNut.num();
  if (v.aUltiEnca == 0) {
    // Opened by the first group and kept until the last: the answer is the same as opening
    // them per group, without reopening two large tables a thousand times.
    v.aUltiEnca = db::useNew("compenca", db::Open::Shared, "compenca");
    v.aUltiItem = db::useNew("compitem", db::Open::Shared, "ifecha");
    db::setRelation("compte+str(numero,6)", v.aUltiEnca);
  }
  const xb::FieldRef encPto = db::fieldRef(v.aUltiEnca, "PTO_VTA"), itemNut = db::fieldRef(v.aUltiItem, "NUT");
  db::select(v.aUltiItem);
  xb::rt().set.softseek = true;
  db::seek(xb::Value::date(fecha + 1));
  bool es = false;
  for (; !db::eof(); db::skip()) {
    if (encPto.num() == ptoVta) {
      es = itemNut.num() >= nutZeta;
      break;
    }
  }
  db::select(v.aTrova1z);
  return es;
}

}  // namespace pel2tro2
