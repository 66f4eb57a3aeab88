// The Z reconciliation of the sales step: ticket totals per point of sale and Z closure
// against log_zeta, the report ajuste_z.txt and the "AZ" adjustment records.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pel2tro2/ventas.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/term/console.h"

namespace pel2tro2 {

namespace {

// A number as the console line writes it: the field's width and decimals.
std::string enLinea(const xb::Value& v) { return xb::strDefault(v); }

}  // namespace

// Z reconciliation: ticket totals per point of sale and Z closure against log_zeta, one
// report line per group in ajuste_z.txt and an "AZ" record where the difference counts.
void conciliarZetas(Run& run, Ventas& v) {
  db::closeAll();
  const int aAjuste = db::useNew("trova_1a", db::Open::Exclusive);
  db::zap();
  db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "trova_1", "compte=\"TK\"");
  {
    // trova_1 is only read while it is totalled: its bag's read lock once for the lot.
    db::ReadWalk suma({db::area()});
    db::totalTo("str(pto_vta,2)+str(zeta,8)", {"NETO", "IVA"}, "trova_1z");
  }
  db::useHere("trova_1z", db::Open::Shared);
  db::readOnlyWalk();
  v.aTrova1z = db::area();
  const int aZeta = db::useNew("log_zeta", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "log_zeta");
  db::setFilter(kFiltroZeta);
  db::goTop();
  db::select(v.aTrova1z);
  db::setRelation("str(pto_vta,2)+str(zeta,8)", aZeta);
  v.aLogZeta = aZeta;
  v.zetaNut = db::field(aZeta, "NUT");
  const db::Field zTotal = db::field(aZeta, "TOTAL"), zIva = db::field(aZeta, "IVA"),
                  zFecha = db::field(aZeta, "FECHA");
  const db::Field gFecha = db::field("FECHA"), gPtoVta = db::field("PTO_VTA"), gZeta = db::field("ZETA"),
                  gNeto = db::field("NETO"), gIva = db::field("IVA");

  // Every write of the report starts with its CR LF: the last line of a run has none, and
  // the next run's first CR LF ends it.
  std::FILE* rep = std::fopen("ajuste_z.txt", "ab");
  if (!rep) throw xb::outputCreateError("ajuste_z.txt", errno, "SET PRINTER");
  std::string out = "\r\n\r\nFecha    PV     N\xA7 Z       Pelago    Zeta Real    Diferencia  Fecha Z\r\n";

  const db::Field aIdSuc = db::field(aAjuste, "ID_SUC"), aFecha = db::field(aAjuste, "FECHA"),
                  aCompte = db::field(aAjuste, "COMPTE"), aNumero = db::field(aAjuste, "NUMERO"),
                  aBruto = db::field(aAjuste, "BRUTO"), aEfectivo = db::field(aAjuste, "EFECTIVO"),
                  aNeto = db::field(aAjuste, "NETO"), aIva = db::field(aAjuste, "IVA"),
                  aGravado = db::field(aAjuste, "GRAVADO"), aZeta2 = db::field(aAjuste, "ZETA"),
                  aPtoVta = db::field(aAjuste, "PTO_VTA"), aNumerox = db::field(aAjuste, "NUMEROX");

  // The lookups of ES_EL_ULTI only read compenca and compitem.
  std::unique_ptr<db::ReadWalk> lectura;
  int tramo = 0;
  for (db::goTop(); !db::eof(); db::skip()) {
    if (lectura && ++tramo == kTramo) {
      tramo = 0;
      lectura->renew();
    }
    const xb::Value neto = db::get(gNeto), total = db::get(zTotal);
    const double dif = total.num - neto.num;
    const int dec = std::max<int>(neto.dec, total.dec);
    out += "\r\n";
    out += xb::dtoc(db::date(gFecha), xb::rt().set) + ' ' + enLinea(db::get(gPtoVta)) + ' ' +
           enLinea(db::get(gZeta)) + ' ' + enLinea(neto) + ' ' + enLinea(total) + ' ' +
           xb::strNumber(dif, dec > 0 ? 11 + dec : 10, dec) + ' ' +
           xb::dtoc(db::date(zFecha), xb::rt().set);
    const bool ultimo = ES_EL_ULTI(v);
    if (!lectura && v.aUltiEnca) lectura = std::make_unique<db::ReadWalk>(std::vector<int>{v.aUltiEnca, v.aUltiItem});
    const double zeta = db::num(gZeta);
    const double difIva = db::num(zIva) - db::num(gIva);
    if ((ultimo && zeta > 0 && dif != 0) || (zeta > 0 && difIva != 0)) {
      db::select(aAjuste);
      db::appendBlank();
      db::put(aIdSuc, run.SUSU);
      db::putDate(aFecha, db::date(gFecha));
      db::put(aCompte, std::string_view("AZ"));
      db::put(aNumero, db::num(gPtoVta));
      db::put(aBruto, dif);
      db::put(aEfectivo, dif);
      db::put(aNeto, dif);
      db::put(aIva, difIva);
      db::put(aGravado, run.IVA_GEN_A == 0 ? 0.0 : difIva * 100 / run.IVA_GEN_A);
      db::put(aZeta2, zeta);
      db::put(aPtoVta, db::num(gPtoVta));
      db::put(aNumerox, db::num(gPtoVta));
      db::select(v.aTrova1z);
      out += " AZ!";
    }
  }
  lectura.reset();
  if (v.aUltiEnca) {
    db::select(v.aUltiItem);
    db::close();
    db::select(v.aUltiEnca);
    db::close();
    db::select(v.aTrova1z);
  }
  const bool escrito = std::fwrite(out.data(), 1, out.size(), rep) == out.size();
  if (std::fclose(rep) != 0 || !escrito)
    throw xb::outputWriteError("ajuste_z.txt", errno, "SET PRINTER");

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
