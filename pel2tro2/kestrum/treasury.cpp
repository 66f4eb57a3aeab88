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
#include "xbase/table/workarea.h"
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
  xb::closeAll();
  xb::console().cls();
  static const std::string notice = xb::cp850("No se genera inforamación!!!");
  xb::console().qout(notice);
  // Nothing of the run was put in place: a scheduler must learn it from the status.
  tolvo::plat::endProgram(1);
}

xb::WorkArea& openIn(int areaNumber, std::string_view table) {
  xb::select(areaNumber);
  return xb::openArea(table, {}, true, false);
}

// Rebuilds the bag of trova__x with the one order the step needs (no earlier order survives).
xb::WorkArea& equivalences(xb::WorkArea& t, std::string_view key) {
  t.table().setReadAhead(true);  // small and only read: its records come from memory
  t.indexOn(key, "", "trova__x");
  return t;
}

// The export's work tables opened for reading only: the orders are built from the read-ahead
// window, and the walk afterwards reads through it too.
xb::WorkArea& readOnly(xb::WorkArea& t) {
  t.table().setReadAhead(true);
  return t;
}

// TARJE_IN_TR and CTACT_IN_TR walk the signed payment detail with its total and sale. The
// detail is related to its total (trova_6 by "desc_pago") and its sale (trova_1 by
// "compte+str(numero,6)"); the two files read them only for the payments they take, so the
// related records are sought for those alone, as the relations would have positioned them.
struct PaymentWalk {
  xb::WorkArea& t1;
  xb::WorkArea& t6;
  xb::WorkArea& detail;

  // The total of the current payment: an exact seek, as a relation seeks.
  void total() { t6.seek(detail.get("DESC_PAGO"), false); }
  void sale() {
    t1.seek(xb::Value::text(detail.get("COMPTE").str + xb::strNumber(detail.get("NUMERO").num, 6, 0)), false);
  }
};

// Only the current-account file reads the sale of a payment: the card file leaves trova_1
// without the order, which would cost a pass over the year's sales to be built and then
// built again, the same, by the current-account file.
enum class Sales { Unread, Sought };

PaymentWalk openPaymentWalk(Sales sales) {
  equivalences(openIn(kAreaEquiv, "trova__x"), "id_tipo+id_pelago");
  xb::WorkArea& t1 = readOnly(openIn(kAreaTrova1, "trova_1"));
  if (sales == Sales::Sought) t1.indexOn("compte+str(numero,6)", "", "trova_1");
  xb::WorkArea& t6 = readOnly(openIn(kAreaTrova6, "trova_6"));
  t6.indexOn("desc_pago", "", "trova_6");
  xb::WorkArea& detail = readOnly(openIn(kAreaDetail, "trova_6o"));
  return {t1, t6, detail};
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
  const int noted = xb::workAreas().currentNumber();
  std::string result(kNoExiste);
  xb::WorkArea& eq = xb::area("TROVA__X");
  xb::select(eq.number());
  if (eq.seek(xb::Value::text(CUAL))) {
    result = eq.get("ID_KESTRUM").str;
    if (xb::alltrimView(result).empty()) result = eq.get("ID_PELAGO").str.substr(0, kPelagoWidth) + "*";
  }
  xb::select(noted);
  if (xb::textEquals(result, kNoExiste, false)) stopRun(CUAL + " " + OBS2 + " No Existe");
  if (result.find('*') != std::string::npos) stopRun(CUAL + " No Tiene equivalente");
  return result;
}

void VALRE_IN_TR(Run& run) {
  XB_ROUTINE("VALRE_IN_TR");
  equivalences(xb::openArea("trova__x", {}, true), "id_pelago");
  xb::WorkArea& t6 = xb::openArea("trova_6", {}, true);
  kestrum::TextFile f(true);
  for (t6.goTop(); !t6.eof(); t6.skip()) {
    const std::string recno = rightNumber(t6.recno(), kRecnoWidth);
    f.field("1").field(recno).field(recno)
        .field(GET_EQ(t6.get("DESC_PAGO").str, t6.get("OBS").str))
        .field(kestrum::date(run.FE1)).field(kestrum::date(run.FE1)).field("")
        .field(amount(t6.get("IMP_PAGO").num)).field("");
    f.endLine();
  }
  f.finish(kestrum::fileName("valre_in_tr", run.CODIGO_FAR, run.FE1));
  xb::closeAll();
}

void TARJE_IN_TR(Run& run) {
  XB_ROUTINE("TARJE_IN_TR");
  kestrum::TextFile f(true);
  if (!purchasesOnly(run)) {
    PaymentWalk w = openPaymentWalk(Sales::Unread);
    db::ReadWalk walk = readLocks();
    const xb::FieldRef tipoPago(w.detail, "TIPOPAGO");
    for (w.detail.goTop(); !w.detail.eof(); w.detail.skip()) {
      walk.step();
      if (!xb::textEquals(tipoPago.read().str, "T", false)) continue;
      w.total();
      const std::string descPago = w.detail.get("DESC_PAGO").str;
      f.field("1").field(rightNumber(w.t6.recno(), kRecnoWidth)).field(GET_EQ("T" + descPago))
          .field(w.detail.get("TAR_LOT1").str).field(w.detail.get("TAR_CUP1").str)
          .field(amount(w.detail.get("IMP_PAGO").num));
      f.endLine();
    }
  }
  f.finish(kestrum::fileName("tarje_in_tr", run.CODIGO_FAR, run.FE1));
  xb::closeAll();
}

void CTACT_IN_TR(Run& run) {
  XB_ROUTINE("CTACT_IN_TR");
  kestrum::TextFile f(true);
  if (!purchasesOnly(run)) {
    PaymentWalk w = openPaymentWalk(Sales::Sought);
    db::ReadWalk walk = readLocks();
    const xb::FieldRef tipoPago(w.detail, "TIPOPAGO");
    for (w.detail.goTop(); !w.detail.eof(); w.detail.skip()) {
      walk.step();
      if (!xb::textEquals(tipoPago.read().str, "C", false)) continue;
      w.total();
      w.sale();
      f.field("1").field(rightNumber(w.t6.recno(), kRecnoWidth));
      // In field order: a missing payment form stops the run before the account is sought.
      f.field(GET_EQ("E" + w.detail.get("DESC_PAGO").str));
      f.field(GET_EQ("U" + w.t1.get("CUENTA").str));
      f.field(xb::textEquals(w.t1.get("COMPTE").str, "TK", false) ? "1" : "3")
          .field(w.t1.get("FA").num > 0 ? "A" : "B")
          .field(tolvo::STR_0(w.t1.get("PTO_VTA").num, 4))
          .field(rightNumber(w.t1.get("NU_FISCAL").num, 8))
          .field(kestrum::date(run.FE1)).field(kestrum::date(run.FE1))
          .field(amount(w.detail.get("IMP_PAGO").num));
      f.endLine();
    }
  }
  f.finish(kestrum::fileName("ctact_in_tr", run.CODIGO_FAR, run.FE1));
  xb::closeAll();
}

}  // namespace pel2tro2
