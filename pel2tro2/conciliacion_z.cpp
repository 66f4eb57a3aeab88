// The Z reconciliation of the sales step: ticket totals per point of sale and Z closure
// against log_zeta, the report ajuste_z.txt and the "AZ" adjustment records.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pel2tro2/ventas.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/table/output_file.h"
#include "xbase/term/console.h"

namespace pel2tro2 {

namespace {

// A number as the console line writes it: the field's width and decimals.
std::string asLine(const xb::Value& v) { return xb::strDefault(v); }

}  // namespace

// Z reconciliation: ticket totals per point of sale and Z closure against log_zeta, one
// report line per group in ajuste_z.txt and an "AZ" record where the difference counts.
void reconcileZetas(const Run& run, Ventas& v) {
  db::closeAll();
  const int aAjuste = db::useNewAndZap("trova_1a");
  db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "trova_1", "compte=\"TK\"");
  {
    // trova_1 is only read while it is totalled: its bag's read lock once for the lot.
    db::ReadWalk totalling({db::area()});
    db::totalTo("str(pto_vta,2)+str(zeta,8)", {"NETO", "IVA"}, "trova_1z");
  }
  db::useHere("trova_1z", db::Open::Shared);
  db::readOnlyWalk();
  v.aTrova1z = db::area();
  const int aZeta = db::useNew("log_zeta", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "log_zeta");
  db::setFilter(kZetaFilter);
  db::goTop();
  db::select(v.aTrova1z);
  db::setRelation("str(pto_vta,2)+str(zeta,8)", aZeta);
  v.aLogZeta = aZeta;
  v.zetaNut = db::fieldRef(aZeta, "NUT");
  const xb::FieldRef zTotal = db::fieldRef(aZeta, "TOTAL"), zIva = db::fieldRef(aZeta, "IVA"),
                  zDate = db::fieldRef(aZeta, "FECHA");
  const xb::FieldRef gDate = db::fieldRef("FECHA"), gPtoVta = db::fieldRef("PTO_VTA"), gZeta = db::fieldRef("ZETA"),
                  gNeto = db::fieldRef("NETO"), gIva = db::fieldRef("IVA");

  // Every write of the report starts with its CR LF: the last line of a run has none, and
  // the next run's first CR LF ends it.
  std::string out = "\r\n\r\nFecha    PV     N\xA7 Z       Pelago    Zeta Real    Diferencia  Fecha Z\r\n";

  const xb::FieldRef aIdSuc = db::fieldRef(aAjuste, "ID_SUC"), aDate = db::fieldRef(aAjuste, "FECHA"),
                  aCompte = db::fieldRef(aAjuste, "COMPTE"), aNumber = db::fieldRef(aAjuste, "NUMERO"),
                  aBruto = db::fieldRef(aAjuste, "BRUTO"), aEfectivo = db::fieldRef(aAjuste, "EFECTIVO"),
                  aNeto = db::fieldRef(aAjuste, "NETO"), aIva = db::fieldRef(aAjuste, "IVA"),
                  aGravado = db::fieldRef(aAjuste, "GRAVADO"), aZeta2 = db::fieldRef(aAjuste, "ZETA"),
                  aPtoVta = db::fieldRef(aAjuste, "PTO_VTA"), aNumberX = db::fieldRef(aAjuste, "NUMEROX");

  // The lookups of ES_EL_ULTI only read compenca and compitem.
  std::unique_ptr<db::ReadWalk> walk;
  int stretch = 0;
  for (db::goTop(); !db::eof(); db::skip()) {
    if (walk && ++stretch == kDocsPerLock) {
      stretch = 0;
      walk->renew();
    }
    const xb::Value neto = gNeto.get(), total = zTotal.get();
    const double dif = total.num - neto.num;
    const int dec = std::max<int>(neto.dec, total.dec);
    out += "\r\n";
    out += xb::dtoc(gDate.date(), xb::rt().set) + ' ' + asLine(gPtoVta.get()) + ' ' +
           asLine(gZeta.get()) + ' ' + asLine(neto) + ' ' + asLine(total) + ' ' +
           xb::strNumber(dif, dec > 0 ? 11 + dec : 10, dec) + ' ' +
           xb::dtoc(zDate.date(), xb::rt().set);
    const bool isLast = ES_EL_ULTI(v);
    if (!walk && v.aUltiEnca) walk = std::make_unique<db::ReadWalk>(std::vector<int>{v.aUltiEnca, v.aUltiItem});
    const double zeta = gZeta.num();
    const double difIva = zIva.num() - gIva.num();
    if ((isLast && zeta > 0 && dif != 0) || (zeta > 0 && difIva != 0)) {
      db::select(aAjuste);
      db::appendBlankOrStop();
      aIdSuc.put(run.SUSU);
      aDate.put(xb::Value::date(gDate.date()));
      aCompte.put(std::string_view("AZ"));
      aNumber.put(gPtoVta.num());
      aBruto.put(dif);
      aEfectivo.put(dif);
      aNeto.put(dif);
      aIva.put(difIva);
      aGravado.put(run.IVA_GEN_A == 0 ? 0.0 : difIva * 100 / run.IVA_GEN_A);
      aZeta2.put(zeta);
      aPtoVta.put(gPtoVta.num());
      aNumberX.put(gPtoVta.num());
      db::select(v.aTrova1z);
      out += " AZ!";
    }
  }
  walk.reset();
  if (v.aUltiEnca) {
    db::select(v.aUltiItem);
    db::close();
    db::select(v.aUltiEnca);
    db::close();
    db::select(v.aTrova1z);
  }
  // The report keeps every run's lines: during a run they are added once the run's other
  // outputs are in place, so a run that fails adds none.
  xb::appendOutput("ajuste_z.txt", std::move(out), "SET PRINTER");

  auto& con = xb::console();
  con.qout("");
  con.qout("Aguarde Un Instante Mas...");
  con.qout("");
  db::closeAll();
  db::useNew("trova_1", db::Open::Shared);
  db::appendFrom("trova_1a");
  db::closeAll();
}

}  // namespace pel2tro2
