// The Kestrum treasury files: values received per payment code, card coupons and
// current-account charges, with the suite's codes translated through trova__x.
#include <string>

#include "pel2tro2/kestrum/form.h"
#include "pel2tro2/kestrum/get_eq.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {
namespace {

using kestrum::amount;
using kestrum::rightNumber;

constexpr std::string_view kNoExiste = "NO EXISTE      ";
constexpr int kRecnoWidth = 6;
constexpr int kPelagoWidth = 14;  // ID_PELAGO characters shown before the "*" mark

// Work areas of the card and current-account steps.
constexpr int kAreaTrova1 = 1, kAreaTrova6 = 2, kAreaDetail = 3, kAreaEquiv = 4;

[[noreturn]] void stopRun(const std::string& line2) {
  tolvo::CARTEL_3("Problema de Equivalencias", line2, "Presione Una Tecla Para Salir!!!");
  db::closeAll();
  xb::console().cls();
  static const std::string notice = xb::cp850("No se genera inforamación!!!");
  xb::console().qout(notice);
  // Nothing of the run was put in place: a scheduler must learn it from the status.
  tolvo::plat::endProgram(1);
}

// TABLE opened shared in work area N, which becomes current.
void openIn(int n, std::string_view table) {
  db::select(n);
  db::useHere(table, db::Open::Shared);
}

// Rebuilds the bag of trova__x, open in the current area, with the one order the step needs
// (no earlier order survives).
void equivalences(std::string_view key) {
  db::readOnlyWalk();  // small and only read: its records come from memory
  db::indexOn(key, "trova__x");
}

// TARJE_IN_TR and CTACT_IN_TR walk the signed payment detail with its total and sale. The
// detail is related to its total (trova_6 by "desc_pago") and its sale (trova_1 by
// "compte+str(numero,6)"); the two files read them only for the payments they take, so the
// related records are sought for those alone, as the relations would have positioned them.
// The export's work tables are opened for reading only: the orders are built from the
// read-ahead window, and the walk afterwards reads through it too.
struct PaymentWalk {
  xb::FieldRef tipoPago, descPago, compte, numero, tarLot1, tarCup1, impPago;  // trova_6o
  xb::FieldRef cuenta, saleCompte, fa, ptoVta, nuFiscal;                      // trova_1

  PaymentWalk()
      : tipoPago(db::fieldRef(kAreaDetail, "TIPOPAGO")), descPago(db::fieldRef(kAreaDetail, "DESC_PAGO")),
        compte(db::fieldRef(kAreaDetail, "COMPTE")), numero(db::fieldRef(kAreaDetail, "NUMERO")),
        tarLot1(db::fieldRef(kAreaDetail, "TAR_LOT1")), tarCup1(db::fieldRef(kAreaDetail, "TAR_CUP1")),
        impPago(db::fieldRef(kAreaDetail, "IMP_PAGO")), cuenta(db::fieldRef(kAreaTrova1, "CUENTA")),
        saleCompte(db::fieldRef(kAreaTrova1, "COMPTE")), fa(db::fieldRef(kAreaTrova1, "FA")),
        ptoVta(db::fieldRef(kAreaTrova1, "PTO_VTA")), nuFiscal(db::fieldRef(kAreaTrova1, "NU_FISCAL")) {}

  // The total of the current payment: an exact seek, as a relation seeks.
  void total() const {
    const auto detail = db::CallerArea::byNumber();
    db::select(kAreaTrova6);
    db::seekExact(descPago.get());
  }
  void sale() const {
    const auto detail = db::CallerArea::byNumber();
    db::select(kAreaTrova1);
    db::seekExact(xb::Value::text(compte.get().str + xb::strNumber(numero.num(), 6, 0)));
  }
  long totalRecno() const {
    const auto detail = db::CallerArea::byNumber();
    db::select(kAreaTrova6);
    return db::recno();
  }
};

// Only the current-account file reads the sale of a payment: the card file leaves trova_1
// without the order, which would cost a pass over the year's sales to be built and then
// built again, the same, by the current-account file.
enum class Sales { Unread, Sought };

// The tables opened and ordered; the detail is left current, at its first record.
PaymentWalk openPaymentWalk(Sales sales) {
  openIn(kAreaEquiv, "trova__x");
  equivalences("id_tipo+id_pelago");
  openIn(kAreaTrova1, "trova_1");
  db::readOnlyWalk();
  if (sales == Sales::Sought) db::indexOn("compte+str(numero,6)", "trova_1");
  openIn(kAreaTrova6, "trova_6");
  db::readOnlyWalk();
  db::indexOn("desc_pago", "trova_6");
  openIn(kAreaDetail, "trova_6o");
  db::readOnlyWalk();
  return PaymentWalk();
}

// The walk of the payment detail reads its four tables only: one read lock per bag for a
// stretch of records, and the records through the read-ahead window. The seeks into trova_1
// follow its file order, so its records are read a block at a time.
db::ReadWalk readLocks() {
  return db::ReadWalk({kAreaEquiv, kAreaTrova1, kAreaTrova6, kAreaDetail}, kestrum::kStretch);
}

// In a run of purchases only no sale was exported: the detail on disk belongs to an
// earlier run and its payments are not this period's, so the file holds no payment.
bool purchasesOnly(const Run& run) { return run.SOLOCMP == "S"; }

}  // namespace

std::string GET_EQ(const std::string& CUAL, const std::string& OBS2) {
  XB_ROUTINE("GET_EQ");
  std::string result(kNoExiste);
  {
    const auto noted = db::CallerArea::byNumber();
    db::selectAlias("TROVA__X");
    if (db::seek(xb::Value::text(CUAL))) {
      result = db::field("ID_KESTRUM").str;
      if (xb::alltrimView(result).empty()) result = db::field("ID_PELAGO").str.substr(0, kPelagoWidth) + "*";
    }
  }
  if (xb::textEquals(result, kNoExiste, false)) stopRun(CUAL + " " + OBS2 + " No Existe");
  if (result.find('*') != std::string::npos) stopRun(CUAL + " No Tiene equivalente");
  return result;
}

void VALRE_IN_TR(const Run& run) {
  XB_ROUTINE("VALRE_IN_TR");
  db::useNew("trova__x", db::Open::Shared);
  equivalences("id_pelago");
  db::useNew("trova_6", db::Open::Shared);
  const xb::FieldRef descPago = db::fieldRef("DESC_PAGO"), obs = db::fieldRef("OBS"),
                     impPago = db::fieldRef("IMP_PAGO");
  kestrum::TextFile f(true);
  for (db::goTop(); !db::eof(); db::skip()) {
    const std::string recno = rightNumber(db::recno(), kRecnoWidth);
    f.field("1").field(recno).field(recno)
        .field(GET_EQ(descPago.get().str, obs.get().str))
        .field(kestrum::date(run.FE1)).field(kestrum::date(run.FE1)).field("")
        .field(amount(impPago.num())).field("");
    f.endLine();
  }
  f.finish(kestrum::fileName("valre_in_tr", run.CODIGO_FAR, run.FE1));
  db::closeAll();
}

void TARJE_IN_TR(const Run& run) {
  XB_ROUTINE("TARJE_IN_TR");
  kestrum::TextFile f(true);
  if (!purchasesOnly(run)) {
    const PaymentWalk w = openPaymentWalk(Sales::Unread);
    db::ReadWalk walk = readLocks();
    for (db::goTop(); !db::eof(); db::skip()) {
      walk.step();
      if (!xb::textEquals(w.tipoPago.read().str, "T", false)) continue;
      w.total();
      const std::string descPago = w.descPago.get().str;
      f.field("1").field(rightNumber(w.totalRecno(), kRecnoWidth)).field(GET_EQ("T" + descPago))
          .field(w.tarLot1.get().str).field(w.tarCup1.get().str)
          .field(amount(w.impPago.num()));
      f.endLine();
    }
  }
  f.finish(kestrum::fileName("tarje_in_tr", run.CODIGO_FAR, run.FE1));
  db::closeAll();
}

void CTACT_IN_TR(const Run& run) {
  XB_ROUTINE("CTACT_IN_TR");
  kestrum::TextFile f(true);
  if (!purchasesOnly(run)) {
    const PaymentWalk w = openPaymentWalk(Sales::Sought);
    db::ReadWalk walk = readLocks();
    for (db::goTop(); !db::eof(); db::skip()) {
      walk.step();
      if (!xb::textEquals(w.tipoPago.read().str, "C", false)) continue;
      w.total();
      w.sale();
      f.field("1").field(rightNumber(w.totalRecno(), kRecnoWidth));
      // In field order: a missing payment form stops the run before the account is sought.
      f.field(GET_EQ("E" + w.descPago.get().str));
      f.field(GET_EQ("U" + w.cuenta.get().str));
      f.field(xb::textEquals(w.saleCompte.get().str, "TK", false) ? "1" : "3")
          .field(w.fa.num() > 0 ? "A" : "B")
          .field(tolvo::STR_0(w.ptoVta.num(), 4))
          .field(rightNumber(w.nuFiscal.num(), 8))
          .field(kestrum::date(run.FE1)).field(kestrum::date(run.FE1))
          .field(amount(w.impPago.num()));
      f.endLine();
    }
  }
  f.finish(kestrum::fileName("ctact_in_tr", run.CODIGO_FAR, run.FE1));
  db::closeAll();
}

}  // namespace pel2tro2
