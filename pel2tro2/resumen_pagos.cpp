// The payment summary of the sales step: the signed detail of every payment (trova_6o) and
// its totals per payment code (trova_6).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pel2tro2/ventas.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"

namespace pel2tro2 {

// Payment summary: the signed detail of every payment (trova_6o) and its totals per
// payment code (trova_6), which the Kestrum treasury files number by record.
void resumirPagos(Run& run) {
  const int a6 = db::useNew("trova_6", db::Open::Exclusive);
  db::zap();
  const db::Field fCompte = db::field(a6, "COMPTE"), fNumero = db::field(a6, "NUMERO"),
                  fTipo = db::field(a6, "TIPOPAGO"), fDesc = db::field(a6, "DESC_PAGO"),
                  fImp = db::field(a6, "IMP_PAGO"), fLot = db::field(a6, "TAR_LOT1"),
                  fCup = db::field(a6, "TAR_CUP1"), fAut = db::field(a6, "TAR_AUT1"),
                  fObs = db::field(a6, "OBS");
  const int a1 = db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  const db::Field tCompte = db::field("COMPTE"), tNumero = db::field("NUMERO");
  // Credit notes' amounts change sign: the amount just written is read back and written
  // negated, as soon as the record is made instead of in a walk of its own.
  auto negar = [&]() { db::put(fImp, db::num(fImp) * -1); };
  // APPEND FROM trova_1 FOR compte $ "TK_N1": the fields of the same name, value by value.
  xb::WorkArea& w1 = xb::area(a1);
  xb::WorkArea& w6 = xb::area(a6);
  std::vector<std::pair<db::Field, db::Field>> comunes;
  for (int i = 1; i <= w1.fieldCount(); ++i)
    if (w6.fieldPos(w1.fieldName(i)))
      comunes.emplace_back(db::field(a1, w1.fieldName(i)), db::field(a6, w1.fieldName(i)));
  xb::Value valor;
  for (db::goTop(); !db::eof(); db::select(a1), db::skip()) {
    const std::string_view compte = db::textView(tCompte);
    if (!xb::occursIn(compte, "TK_N1")) continue;
    const bool nota = xb::occursIn("N", compte);
    db::select(a6);
    db::appendBlank();
    db::Registro r6(a6);
    try {
      for (const auto& [o, d] : comunes) {
        w1.get(o.index, valor);
        r6.put(d, valor);
      }
    } catch (...) {
      // A value that does not fit leaves the new record deleted, as APPEND FROM does.
      w6.deleteRecord();
      w6.commit();
      throw;
    }
    if (w1.deleted()) w6.deleteRecord();
    if (nota) negar();
  }
  db::select(a6);
  db::commit();
  // One walk of trova_1 (a year of items) for all three kinds of line: the second
  // payments go to trova_6 as they come, the third ones and the insurers' shares wait in
  // memory and follow in the same order. Only a bounded number wait: past it, the record
  // where the first one left out stands is noted and a later walk from there writes the
  // rest, so memory does not grow with the year.
  const size_t kEnEspera = std::max<size_t>(run.enEspera, 1);
  struct Linea {
    xb::Value compte, numero;
    std::string tipo, desc;
    double imp = 0;
    xb::Value lot, cup, aut;  // a payment's card data
    std::string obs;          // an insurer's share: liquidation and its name
  };
  std::vector<Linea> terceros, seguros;
  long tercerosDesde = 0, segurosDesde = 0;  // first record whose line did not wait
  struct Pago {
    db::Field tipo, desc, imp, lot, cup, aut;
  };
  Pago pagos[2];
  for (int k = 2; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    pagos[k - 2] = {db::field(a1, "TIPOPAGO" + n), db::field(a1, "DESC_PAGO" + n),
                    db::field(a1, "IMP_PAGO" + n), db::field(a1, "TAR_LOT" + n),
                    db::field(a1, "TAR_CUP" + n), db::field(a1, "TAR_AUT" + n)};
  }
  db::Field os, cosegu, cosegu2, enti, liq, nomLiq;
  if (run.HAY_KSTR) {
    os = db::field(a1, "OS");
    cosegu = db::field(a1, "COSEGU");
    cosegu2 = db::field(a1, "COSEGU2");
    enti = db::field(a1, "ID_ENTI");
    liq = db::field(a1, "LIQUIDAC");
    nomLiq = db::field(a1, "NOM_LIQ");
  }
  auto escribir = [&](const Linea& l) {
    db::select(a6);
    db::appendBlank();
    db::put(fCompte, l.compte);
    db::put(fNumero, l.numero);
    db::put(fTipo, l.tipo);
    db::put(fDesc, l.desc);
    db::put(fImp, l.imp);
    if (xb::occursIn("N", l.compte.str)) negar();
    if (l.obs.empty()) {
      db::put(fLot, l.lot);
      db::put(fCup, l.cup);
      db::put(fAut, l.aut);
    } else {
      db::put(fObs, l.obs);
    }
  };
  auto pago = [&](const Pago& p) {
    return Linea{db::get(tCompte), db::get(tNumero), db::text(p.tipo), db::text(p.desc),
                 db::num(p.imp), db::get(p.lot), db::get(p.cup), db::get(p.aut), {}};
  };
  auto esSeguro = [&]() {
    return run.HAY_KSTR && xb::occursIn(db::textView(tCompte), "TK_N1") &&
           !(db::num(os) == 0 && db::num(cosegu) == 0 && db::num(cosegu2) == 0);
  };
  auto seguro = [&]() {
    return Linea{db::get(tCompte), db::get(tNumero), "O", tolvo::STR_0(db::num(enti), 4), db::num(os),
                 {}, {}, {}, xb::strNumber(db::num(liq), 4, 0) + " " + db::text(nomLiq)};
  };
  db::select(a1);
  for (db::goTop(); !db::eof(); db::select(a1), db::skip()) {
    if (!xb::emptyText(db::textView(pagos[1].tipo)) && !tercerosDesde) {
      if (terceros.size() < kEnEspera) terceros.push_back(pago(pagos[1]));
      else tercerosDesde = db::recno();
    }
    if (!segurosDesde && esSeguro()) {
      if (seguros.size() < kEnEspera) seguros.push_back(seguro());
      else segurosDesde = db::recno();
    }
    if (!xb::emptyText(db::textView(pagos[0].tipo))) escribir(pago(pagos[0]));
  }
  for (const auto& l : terceros) escribir(l);
  terceros = {};
  if (tercerosDesde) {
    db::select(a1);
    for (db::goTo(tercerosDesde); !db::eof(); db::select(a1), db::skip())
      if (!xb::emptyText(db::textView(pagos[1].tipo))) escribir(pago(pagos[1]));
  }
  for (const auto& l : seguros) escribir(l);
  seguros = {};
  if (segurosDesde) {
    db::select(a1);
    for (db::goTo(segurosDesde); !db::eof(); db::select(a1), db::skip())
      if (esSeguro()) escribir(seguro());
  }
  db::select(a6);
  db::indexOn("desc_pago", "trova_6");
  db::totalTo("desc_pago", {"IMP_PAGO"}, "trova_6a");
  db::closeAll();
  db::fileCopy("trova_6.dbf", "trova_6o.dbf");
  db::fileCopy("trova_6a.dbf", "trova_6.dbf");
  db::fileErase("trova_6a.dbf");
}

}  // namespace pel2tro2
