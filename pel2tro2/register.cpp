#include "pel2tro2/register.h"

#include <string>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/run.h"
#include "pel2tro2/steps.h"
#include "pel2tro2/ventas.h"
#include "pel2tro2/kestrum/get_eq.h"
#include "pel2tro2/kestrum/kstr_cmp.h"
#include "pel2tro2/kestrum/spreadsheet.h"
#include "tolvo/base/bind/args.h"
#include "tolvo/module.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"

namespace pel2tro2 {

namespace {

template <void (*Step)(const Run&)>
void byName() {
  Run run = runFromMemvars();
  Step(run);
}

// The sales walk's variables, handed over by VENTAS while it runs. Outside it they do not
// exist, as the step's private variables would not.
Ventas& salesWalk() {
  Ventas* v = Handover<Ventas>::current();
  if (!v) throw xb::noVariable("QUE_COMPTES");
  return *v;
}

double getTer(const std::string& CUAL) { return GET_TER(salesWalk(), CUAL); }
double calcGra() {
  Run run = runFromMemvars();
  return CALC_GRA(run, salesWalk());
}
double getZeta() { return GET_ZETA(salesWalk()); }
bool esElUlti() { return ES_EL_ULTI(salesWalk()); }

// The purchases step as the suite's programs call it: the purchase book written and made into
// its spreadsheet at once, as there is no run to do it after.
void compras() {
  const Run run = runFromMemvars();
  const PurchaseBook book = COMPRAS(run);
  if (!book.KS_1.empty()) {
    kestrum::writePurchaseBook(book);
    kestrum::makeSpreadsheet();
  }
}

// The purchase book's text is the purchases step's pair of variables KS_0 and KS_1.
double kstrCmp() {
  xb::Memvars& m = xb::memvars();
  PurchaseBook book;
  if (const xb::Value* v = m.find("KS_0"); v && v->isText()) book.KS_0 = v->str;
  if (const xb::Value* v = m.find("KS_1"); v && v->isText()) book.KS_1 = v->str;
  const int r = KSTR_CMP(book);
  m.assign("KS_0", xb::Value::text(book.KS_0));
  m.assign("KS_1", xb::Value::text(book.KS_1));
  return r;
}

}  // namespace

void registerExportRoutines() {
  tolvo::registerRoutine("MAIN", &MAIN);
  tolvo::registerRoutine("INKEYX", &INKEYX);
  tolvo::registerRoutine("VENTAS", &byName<VENTAS>);
  tolvo::registerRoutine("COMPACTA_N1", &byName<COMPACTA_N1>);
  tolvo::registerRoutine("COMPRAS", &compras);
  tolvo::registerRoutine("O_S", &byName<O_S>);
  tolvo::registerRoutine("GEN_RENDI_CA_TR", &byName<GEN_RENDI_CA_TR>);
  tolvo::registerRoutine("GEN_RENDI_DE_TR", &byName<GEN_RENDI_DE_TR>);
  tolvo::registerRoutine("VALRE_IN_TR", &byName<VALRE_IN_TR>);
  tolvo::registerRoutine("TARJE_IN_TR", &byName<TARJE_IN_TR>);
  tolvo::registerRoutine("CTACT_IN_TR", &byName<CTACT_IN_TR>);
  tolvo::registerRoutine("A_TXT", &byName<A_TXT>);
  tolvo::registerRoutine("GET_TER", &getTer);
  tolvo::registerRoutine("CALC_GRA", &calcGra);
  tolvo::registerRoutine("GET_ZETA", &getZeta);
  tolvo::registerRoutine("ES_EL_ULTI", &esElUlti);
  tolvo::registerRoutine("KSTR_CMP", &kstrCmp);
  tolvo::registerRoutine("GET_EQ", &GET_EQ);
}

void registerProgramRoutines() {
  registerExportRoutines();
  tolvo::registerToolsModule();
}

}  // namespace pel2tro2
