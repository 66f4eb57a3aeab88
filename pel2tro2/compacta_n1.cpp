#include "pel2tro2/ventas.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// ZORAFE: the N1 documents without an invoice A are also sent as one "NV" total per point
// of sale and fiscal number, and trova_1 is left sorted by date, type and number.
void COMPACTA_N1(const Run&) {
  XB_ROUTINE("COMPACTA_N1");
  xb::console().qout("Compactando N1 Trova_1...");
  db::useNew("trova_1", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(nu_fiscal,8)", "trova_1");
  db::totalTo("str(pto_vta,2)+str(nu_fiscal,8)", {"BRUTO", "OS", "EFECTIVO", "NETO", "IVA", "GRAVADO"},
              "trova_1n", "compte=\"N1\" .and. empty(fa) .and. nu_fiscal>0");
  db::useHere("trova_1n", db::Open::Exclusive);
  const xb::FieldRef compte = db::fieldRef("COMPTE");
  for (db::goTop(); !db::eof(); db::skip()) compte.put(std::string_view("NV"));
  db::useHere("trova_1", db::Open::Exclusive);
  db::appendFrom("trova_1n");
  db::indexOn("dtos(fecha)+compte+str(numero,6)", "trova_1");
  db::goTop();
  db::copyTo("trova_1n");
  db::close();
  db::useNewAndZap("trova_1");
  db::appendFrom("trova_1n");
  db::commit();
  db::closeAll();
}

}  // namespace pel2tro2
