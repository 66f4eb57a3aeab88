// O_S: the presentations of prescriptions to insurers of the range, in state "OK", into
// trova_4, and their lines with the plan's insurer, mandatary and co-insurers into trova_5.
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"
#include "xbase/core/error.h"

namespace pel2tro2 {
namespace {

// A co-insurance presentation pays through the plan's first co-insurer, so the relation
// from the plan to the insurers follows the presentation being walked.
constexpr const char* kInsurerOfPlan = "iif(presenca->tipo = 'C', id_cos1, id_enti)";

constexpr double kCoinsurancePlanOffset = 10000;

// The relation from the plans reads the presentations' table by alias. Dropping the
// relations before any table closes keeps a late re-positioning (on close, or when an
// error unwinds the step) from looking for a table that is already gone.
class RelationsGuard {
 public:
  RelationsGuard(int a, int b) : a_(a), b_(b) {}
  ~RelationsGuard() {
    xb::deferFailures([this] {
      db::clearRelations(a_);
      db::clearRelations(b_);
    });
  }
  RelationsGuard(const RelationsGuard&) = delete;
  RelationsGuard& operator=(const RelationsGuard&) = delete;

 private:
  int a_, b_;
};

// The walk's field handles, taken once the tables are open.
struct Fields {
  xb::FieldRef fechaPres, estado, tipo, idPres;      // presenca
  xb::FieldRef itemIdPres, numLiq;                   // presitem
  xb::FieldRef cose2;                                // liquida
  xb::FieldRef t4IdSuc;                              // trova_4
  xb::FieldRef t5IdSuc, t5NumLiq, t5NumLiqCo, t5IdEnti, t5IdCos2;  // trova_5
  xb::FieldRef planIdCos1, planIdEnti, planIdCos2;   // liquida
  // Copies of a presentation, and of a line before NUM_LIQ, before ID_ENTI and after it.
  std::vector<db::FieldCopy> presentation, lineBefore, lineAfter, afterEnti;

  Fields(int pres, int item, int plan, int insurer, int t4, int t5)
      : fechaPres(db::fieldRef(pres, "FECHA_PRES")), estado(db::fieldRef(pres, "ESTADO")),
        tipo(db::fieldRef(pres, "TIPO")), idPres(db::fieldRef(pres, "ID_PRES")),
        itemIdPres(db::fieldRef(item, "ID_PRES")), numLiq(db::fieldRef(item, "NUM_LIQ")),
        cose2(db::fieldRef(plan, "COSE2")), t4IdSuc(db::fieldRef(t4, "ID_SUC")),
        t5IdSuc(db::fieldRef(t5, "ID_SUC")), t5NumLiq(db::fieldRef(t5, "NUM_LIQ")),
        t5NumLiqCo(db::fieldRef(t5, "NUM_LIQ_CO")), t5IdEnti(db::fieldRef(t5, "ID_ENTI")),
        t5IdCos2(db::fieldRef(t5, "ID_COS2")), planIdCos1(db::fieldRef(plan, "ID_COS1")),
        planIdEnti(db::fieldRef(plan, "ID_ENTI")), planIdCos2(db::fieldRef(plan, "ID_COS2")) {
    auto add = [](std::vector<db::FieldCopy>& v, int to, const char* toName, int from, const char* fromName) {
      v.push_back({db::fieldRef(to, toName), db::fieldRef(from, fromName)});
    };
    for (const char* f : {"ID_PRES", "FECHA_PRES", "NOMBRE", "BRUTO", "OS", "BONIF", "NETO",
                          "RECETAS", "UNIDADES", "DESDE", "HASTA", "PERIODO"})
      add(presentation, t4, f, pres, f);
    add(lineBefore, t5, "ID_PRES", item, "ID_PRES");
    add(lineBefore, t5, "FECHA_PRES", item, "FECHA_PRES");
    for (const char* f : {"NOMBRE", "BRUTO", "OS", "BONIF", "NETO", "RECETAS", "UNIDADES", "DESDE",
                          "HASTA", "PERIODO"})
      add(lineAfter, t5, f, item, f);
    add(lineAfter, t5, "TIPO", plan, "TIPO");
    add(afterEnti, t5, "ID_MANDATA", insurer, "ID_MANDATA");
    add(afterEnti, t5, "ID_COS1", plan, "ID_COS1");
  }
};

void appendPresentation(const Run& run, int t4, const Fields& f) {
  db::select(t4);
  db::appendBlankOrStop();
  f.t4IdSuc.put(xb::Value::number(run.SUSU, 10, 0));
  for (const db::FieldCopy& c : f.presentation) c();
}

void appendLine(const Run& run, bool coinsurance, int t5, const Fields& f) {
  db::select(t5);
  db::appendBlankOrStop();
  f.t5IdSuc.put(xb::Value::number(run.SUSU, 10, 0));
  for (const db::FieldCopy& c : f.lineBefore) c();
  xb::Value numLiq = f.numLiq.get();
  f.t5NumLiq.put(numLiq);
  f.t5NumLiqCo.put(xb::Value::number(coinsurance ? numLiq.num + kCoinsurancePlanOffset : 0, 10, 0));
  for (const db::FieldCopy& c : f.lineAfter) c();
  f.t5IdEnti.put((coinsurance ? f.planIdCos1 : f.planIdEnti).get());
  for (const db::FieldCopy& c : f.afterEnti) c();
  if (coinsurance && xb::textEquals(f.cose2.get().str, "N", false))
    f.t5IdCos2.put(xb::Value::number(run.ENTI_PAP, 10, 0));
  else
    f.t5IdCos2.put(f.planIdCos2.get());
}

}  // namespace

void O_S(const Run& run) {
  XB_ROUTINE("O_S");
  // The claims tables are optional in the suite.
  if (!db::fileExists("presenca.dbf")) return;

  const int t4 = db::useNewAndZap("trova_4"), t5 = db::useNewAndZap("trova_5");

  const int insurer = db::useNew("entidad", db::Open::Shared, "entidad", "id");
  const int plan = db::useNew("liquida", db::Open::Shared, "liquida1");
  const int item = db::useNew("presitem", db::Open::Shared, "presitem");
  db::setRelation("str(num_liq,4)", plan);
  const int pres = db::useNew("presenca", db::Open::Shared, "presenca", "fecha");
  // Set once presenca is open, since the relation's expression reads it.
  db::select(plan);
  db::setRelation(kInsurerOfPlan, insurer);
  RelationsGuard guard(item, plan);

  const Fields f(pres, item, plan, insurer, t4, t5);

  xb::rt().set.softseek = true;
  db::forEachInPeriod(pres, f.fechaPres, run.FE1, run.FE2, nullptr, [&] {
    if (!xb::textEquals(xb::alltrim(f.estado.get().str), "OK", false)) return;
    appendPresentation(run, t4, f);
    const bool coinsurance = xb::textEquals(f.tipo.get().str, "C", false);
    const xb::Value idPres = f.idPres.get();
    db::select(item);
    for (db::seek(idPres); !db::eof() && f.itemIdPres.get().num == idPres.num; db::select(item), db::skip())
      appendLine(run, coinsurance, t5, f);
  });
  db::clearRelations(item);
  db::clearRelations(plan);
  db::closeAll();
}

}  // namespace pel2tro2
