// O_S: the presentations of prescriptions to insurers of the range, in state "OK", into
// trova_4, and their lines with the plan's insurer, mandatary and co-insurers into trova_5.
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/commands.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"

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
  RelationsGuard(xb::WorkArea& a, xb::WorkArea& b) : a_(a), b_(b) {}
  ~RelationsGuard() {
    if (a_.used()) a_.clearRelations();
    if (b_.used()) b_.clearRelations();
  }
  RelationsGuard(const RelationsGuard&) = delete;
  RelationsGuard& operator=(const RelationsGuard&) = delete;

 private:
  xb::WorkArea& a_;
  xb::WorkArea& b_;
};

// Field TO of the current record of DST takes field FROM of SRC.
void copy(xb::WorkArea& dst, std::string_view to, xb::WorkArea& src, std::string_view from) {
  dst.put(to, src.get(from));
}

void appendPresentation(const Run& run, xb::WorkArea& t4, xb::WorkArea& pres) {
  t4.appendBlank();
  t4.put("ID_SUC", xb::Value::number(run.SUSU, 10, 0));
  for (const char* f : {"ID_PRES", "FECHA_PRES", "NOMBRE", "BRUTO", "OS", "BONIF", "NETO",
                        "RECETAS", "UNIDADES", "DESDE", "HASTA", "PERIODO"})
    copy(t4, f, pres, f);
}

void appendLine(const Run& run, bool coinsurance, xb::WorkArea& t5, xb::WorkArea& item,
                xb::WorkArea& plan, xb::WorkArea& insurer) {
  t5.appendBlank();
  t5.put("ID_SUC", xb::Value::number(run.SUSU, 10, 0));
  copy(t5, "ID_PRES", item, "ID_PRES");
  copy(t5, "FECHA_PRES", item, "FECHA_PRES");
  xb::Value numLiq = item.get("NUM_LIQ");
  t5.put("NUM_LIQ", numLiq);
  t5.put("NUM_LIQ_CO",
         xb::Value::number(coinsurance ? numLiq.num + kCoinsurancePlanOffset : 0, 10, 0));
  for (const char* f : {"NOMBRE", "BRUTO", "OS", "BONIF", "NETO", "RECETAS", "UNIDADES", "DESDE",
                        "HASTA", "PERIODO"})
    copy(t5, f, item, f);
  copy(t5, "TIPO", plan, "TIPO");
  copy(t5, "ID_ENTI", plan, coinsurance ? "ID_COS1" : "ID_ENTI");
  copy(t5, "ID_MANDATA", insurer, "ID_MANDATA");
  copy(t5, "ID_COS1", plan, "ID_COS1");
  if (coinsurance && xb::textEquals(plan.get("COSE2").str, "N", false))
    t5.put("ID_COS2", xb::Value::number(run.ENTI_PAP, 10, 0));
  else
    copy(t5, "ID_COS2", plan, "ID_COS2");
}

}  // namespace

void O_S(Run& run) {
  XB_ROUTINE("O_S");
  // The claims tables are optional in the suite.
  if (!xb::fileExists("presenca.dbf")) return;

  xb::openArea("trova_4", {}, false).zap();
  xb::openArea("trova_5", {}, false).zap();

  xb::WorkArea& insurer = xb::openArea("entidad", {}, true);
  insurer.setIndex({"entidad"});
  insurer.setOrder("id");
  xb::WorkArea& plan = xb::openArea("liquida", {}, true);
  plan.setIndex({"liquida1"});
  xb::WorkArea& item = xb::openArea("presitem", {}, true);
  item.setIndex({"presitem"});
  item.setRelation(plan.number(), "str(num_liq,4)");
  xb::WorkArea& pres = xb::openArea("presenca", {}, true);
  pres.setIndex({"presenca"});
  pres.setOrder("fecha");
  // Set once presenca is open, since the relation's expression reads it.
  plan.setRelation(insurer.number(), kInsurerOfPlan);
  RelationsGuard guard(item, plan);
  xb::WorkArea& t4 = xb::area("TROVA_4");
  xb::WorkArea& t5 = xb::area("TROVA_5");

  xb::rt().set.softseek = true;
  const xb::FieldRef fechaPres(pres, "FECHA_PRES");
  db::forEachInPeriod(pres, fechaPres, run.FE1, run.FE2, nullptr, [&] {
    if (!xb::textEquals(xb::alltrim(pres.get("ESTADO").str), "OK", false)) return;
    appendPresentation(run, t4, pres);
    const bool coinsurance = xb::textEquals(pres.get("TIPO").str, "C", false);
    const xb::Value idPres = pres.get("ID_PRES");
    item.seek(idPres);
    while (!item.eof() && item.get("ID_PRES").num == idPres.num) {
      appendLine(run, coinsurance, t5, item, plan, insurer);
      item.skip();
    }
  });
  item.clearRelations();
  plan.clearRelations();
  xb::closeAll();
}

}  // namespace pel2tro2
