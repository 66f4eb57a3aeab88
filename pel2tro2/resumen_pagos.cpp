// The payment summary of the sales step: the signed detail of every payment (trova_6o) and
// its totals per payment code (trova_6).
#include <algorithm>
#include <string>
#include <vector>

#include "pel2tro2/ventas.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/table/commands.h"

namespace pel2tro2 {

// Payment summary: the signed detail of every payment (trova_6o) and its totals per
// payment code (trova_6), which the Kestrum treasury files number by record.
void summarizePayments(const Run& run) {
  const int a6 = db::useNewAndZap("trova_6");
  const xb::FieldRef fCompte = db::fieldRef(a6, "COMPTE"), fNumber = db::fieldRef(a6, "NUMERO"),
                  fTipo = db::fieldRef(a6, "TIPOPAGO"), fDesc = db::fieldRef(a6, "DESC_PAGO"),
                  fImp = db::fieldRef(a6, "IMP_PAGO"), fLot = db::fieldRef(a6, "TAR_LOT1"),
                  fCup = db::fieldRef(a6, "TAR_CUP1"), fAut = db::fieldRef(a6, "TAR_AUT1"),
                  fObs = db::fieldRef(a6, "OBS");
  // Credit notes' amounts change sign: the amount just written is read back and written
  // negated, as soon as the record is made instead of in a walk of its own.
  auto negate = [&]() { fImp.put(fImp.num() * -1); };
  // APPEND FROM trova_1 FOR compte $ "TK_N1": the fields of the same name, value by value
  // (trova_1 is the run's own work table, only read).
  db::appendFrom("trova_1", "compte $ 'TK_N1'", [&] {
    if (xb::occursIn("N", fCompte.text())) negate();
  });
  const int a1 = db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  const xb::FieldRef tCompte = db::fieldRef("COMPTE"), tNumber = db::fieldRef("NUMERO");
  // One walk of trova_1 (a year of items) for all three kinds of line: the second
  // payments go to trova_6 as they come, the third ones and the insurers' shares wait in
  // memory and follow in the same order. Only a bounded number wait: past it, the record
  // where the first one left out stands is noted and a later walk from there writes the
  // rest, so memory does not grow with the year.
  const size_t kMaxWaiting = std::max<size_t>(run.maxWaiting, 1);
  struct Line {
    xb::Value compte, numero;
    std::string tipo, desc;
    double imp = 0;
    xb::Value lot, cup, aut;  // a payment's card data
    std::string obs;          // an insurer's share: liquidation and its name
  };
  std::vector<Line> thirdPayments, insurerShares;
  long thirdPaymentsFrom = 0, insurerSharesFrom = 0;  // first record whose line did not wait
  struct PaymentFields {
    xb::FieldRef tipo, desc, imp, lot, cup, aut;
  };
  PaymentFields payments[2];
  for (int k = 2; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    payments[k - 2] = {db::fieldRef(a1, "TIPOPAGO" + n), db::fieldRef(a1, "DESC_PAGO" + n),
                    db::fieldRef(a1, "IMP_PAGO" + n), db::fieldRef(a1, "TAR_LOT" + n),
                    db::fieldRef(a1, "TAR_CUP" + n), db::fieldRef(a1, "TAR_AUT" + n)};
  }
  xb::FieldRef os, cosegu, cosegu2, enti, liq, nomLiq;
  if (run.HAY_KSTR) {
    os = db::fieldRef(a1, "OS");
    cosegu = db::fieldRef(a1, "COSEGU");
    cosegu2 = db::fieldRef(a1, "COSEGU2");
    enti = db::fieldRef(a1, "ID_ENTI");
    liq = db::fieldRef(a1, "LIQUIDAC");
    nomLiq = db::fieldRef(a1, "NOM_LIQ");
  }
  auto write = [&](const Line& l) {
    db::select(a6);
    db::appendBlankOrStop();
    fCompte.put(l.compte);
    fNumber.put(l.numero);
    fTipo.put(l.tipo);
    fDesc.put(l.desc);
    fImp.put(l.imp);
    if (xb::occursIn("N", l.compte.str)) negate();
    if (l.obs.empty()) {
      fLot.put(l.lot);
      fCup.put(l.cup);
      fAut.put(l.aut);
    } else {
      fObs.put(l.obs);
    }
  };
  auto paymentLine = [&](const PaymentFields& p) {
    return Line{tCompte.get(), tNumber.get(), std::string(p.tipo.text()), std::string(p.desc.text()),
                 p.imp.num(), p.lot.get(), p.cup.get(), p.aut.get(), {}};
  };
  auto isInsurerShare = [&]() {
    return run.HAY_KSTR && xb::occursIn(tCompte.text(), "TK_N1") &&
           !(os.num() == 0 && cosegu.num() == 0 && cosegu2.num() == 0);
  };
  auto insurerShare = [&]() {
    return Line{tCompte.get(), tNumber.get(), "O", tolvo::STR_0(enti.num(), 4), os.num(),
                 {}, {}, {}, xb::strNumber(liq.num(), 4, 0) + " " + std::string(nomLiq.text())};
  };
  db::select(a1);
  for (db::goTop(); !db::eof(); db::select(a1), db::skip()) {
    if (!xb::emptyText(payments[1].tipo.text()) && !thirdPaymentsFrom) {
      if (thirdPayments.size() < kMaxWaiting) thirdPayments.push_back(paymentLine(payments[1]));
      else thirdPaymentsFrom = db::recno();
    }
    if (!insurerSharesFrom && isInsurerShare()) {
      if (insurerShares.size() < kMaxWaiting) insurerShares.push_back(insurerShare());
      else insurerSharesFrom = db::recno();
    }
    if (!xb::emptyText(payments[0].tipo.text())) write(paymentLine(payments[0]));
  }
  for (const auto& l : thirdPayments) write(l);
  thirdPayments = {};
  if (thirdPaymentsFrom) {
    db::select(a1);
    for (db::goTo(thirdPaymentsFrom); !db::eof(); db::select(a1), db::skip())
      if (!xb::emptyText(payments[1].tipo.text())) write(paymentLine(payments[1]));
  }
  for (const auto& l : insurerShares) write(l);
  insurerShares = {};
  if (insurerSharesFrom) {
    db::select(a1);
    for (db::goTo(insurerSharesFrom); !db::eof(); db::select(a1), db::skip())
      if (isInsurerShare()) write(insurerShare());
  }
  db::select(a6);
  db::indexOn("desc_pago", "trova_6");
  db::totalTo("desc_pago", {"IMP_PAGO"}, "trova_6a");
  db::closeAll();
  db::fileCopy("trova_6.dbf", "trova_6o.dbf");
  // The detail's bag goes before the totals take the name trova_6: a run killed in between
  // leaves trova_6 without a bag rather than with the keys of another table.
  db::fileErase("trova_6.cdx");
  db::fileCopy("trova_6a.dbf", "trova_6.dbf");
  db::fileErase("trova_6a.dbf");
  // The bag was built over the detail, which now goes by trova_6o: built again over the
  // totals that took the name trova_6, so that whoever opens trova_6 finds its keys.
  db::useNew("trova_6", db::Open::Exclusive);
  db::indexOn("desc_pago", "trova_6");
  db::close();
}

}  // namespace pel2tro2
