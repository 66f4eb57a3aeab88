// Presentations of prescriptions to insurers (presenca) and their lines per plan
// (presitem): states the export takes and skips, co-insurance presentations, plans whose
// second co-insurer goes to the PAP-30 insurer, a plan missing from liquida, a presentation
// without lines, and presentations outside the period.
#include <cstdio>
#include <string>

#include "tools/mksuite/own_stream.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"

namespace mksuite {
namespace {

struct Pres {
  int32_t fecha = 0;
  std::string estado;
  std::string tipo;        // "C" co-insurance
  std::vector<int> plans;  // one line per plan number
};

constexpr int kMissingPlan = 99;

std::string periodo(int32_t jd) {
  const xb::Ymd d = xb::ymdFromJulian(jd);
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d", d.y, d.m);
  return b;
}

std::vector<Pres> fixedPresentations(Context& ctx) {
  const int32_t d0 = ctx.firstDay, last = ctx.today - 1;
  return {
      {d0 - 1, "OK", "N", {1, 3}},               // before the period
      {d0, "OK", "N", {1, 4, 2}},                // plain presentation
      {d0, " OK ", "C", {2, 7}},                 // co-insurance, state between blanks
      {d0 + 1, "OK-ENVIADA", "N", {3, kMissingPlan}},  // begins with OK; a missing plan
      {d0 + 1, "ok", "N", {1}},                  // lower case: skipped
      {d0 + 1, "", "N", {4}},                    // empty state: skipped
      {d0 + 2, "ANULADA", "C", {2}},             // other state: skipped
      {d0 + 2, "OK", "C", {}},                   // no lines
      {last, "OK", "N", {5, 6, 8, 9}},           // last day of the period
      {last + 1, "OK", "N", {1}},                // after the period
  };
}

Structure presStructure(bool item) {
  Structure s = {{"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}};
  if (item) s.push_back({"NUM_LIQ", 'N', 4});
  else {
    s.push_back({"ESTADO", 'C', 10});
    s.push_back({"TIPO", 'C', 1});
  }
  for (FieldDef f : Structure{{"NOMBRE", 'C', 30}, {"BRUTO", 'N', 12, 2}, {"OS", 'N', 12, 2},
                              {"BONIF", 'N', 12, 2}, {"NETO", 'N', 12, 2}, {"RECETAS", 'N', 6},
                              {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8}, {"HASTA", 'D', 8},
                              {"PERIODO", 'C', 6}})
    s.push_back(f);
  return s;
}

struct Amounts { double bruto, os, bonif, neto; int recetas, unidades; };

Amounts draw(Context& ctx) {
  Amounts a;
  a.bruto = ctx.amount(2000, 400000);
  a.os = xb::roundNumber(a.bruto * 0.6, 2);
  a.bonif = xb::roundNumber(a.bruto * 0.05, 2);
  a.neto = xb::roundNumber(a.os - a.bonif, 2);
  a.recetas = ctx.randInt(1, 300);
  a.unidades = a.recetas * ctx.randInt(1, 3);
  return a;
}

void fill(TableWriter& t, const Amounts& a, const std::string& nombre, int32_t desde, int32_t hasta) {
  t.set("NOMBRE", nombre);
  t.set("BRUTO", a.bruto);
  t.set("OS", a.os);
  t.set("BONIF", a.bonif);
  t.set("NETO", a.neto);
  t.set("RECETAS", a.recetas);
  t.set("UNIDADES", a.unidades);
  t.setDate("DESDE", desde);
  t.setDate("HASTA", hasta);
  t.set("PERIODO", periodo(hasta));
}

}  // namespace

void genClaims(Context& ctx) {
  OwnStream stream(ctx, 202);
  std::vector<Pres> all = fixedPresentations(ctx);
  const int32_t days = std::max(1, ctx.today - ctx.firstDay);
  for (int i = 0; i < ctx.presentations; ++i) {
    Pres p;
    p.fecha = ctx.firstDay + ctx.randInt(0, days - 1);
    p.estado = ctx.chance(0.85) ? "OK" : "PENDIENTE";
    p.tipo = ctx.chance(0.25) ? "C" : "N";
    for (int n = ctx.randInt(1, 4); n > 0; --n) p.plans.push_back(ctx.pick(ctx.plans).num);
    all.push_back(p);
  }

  auto pc = ctx.createTable("presenca", presStructure(false));
  auto pi = ctx.createTable("presitem", presStructure(true));
  int id = 5000;
  for (const Pres& p : all) {
    ++id;
    const int32_t desde = p.fecha - 15, hasta = p.fecha - 1;
    Amounts total{0, 0, 0, 0, 0, 0};
    for (int plan : p.plans) {
      const Amounts a = draw(ctx);
      total.bruto += a.bruto; total.os += a.os; total.bonif += a.bonif; total.neto += a.neto;
      total.recetas += a.recetas; total.unidades += a.unidades;
      std::string nombre = "PLAN " + std::to_string(plan);
      for (const Plan& pl : ctx.plans)
        if (pl.num == plan) nombre = pl.descrip;
      pi->append();
      pi->set("ID_PRES", id);
      pi->setDate("FECHA_PRES", p.fecha);
      pi->set("NUM_LIQ", plan);
      fill(*pi, a, nombre, desde, hasta);
    }
    pc->append();
    pc->set("ID_PRES", id);
    pc->setDate("FECHA_PRES", p.fecha);
    pc->set("ESTADO", p.estado);
    pc->set("TIPO", p.tipo);
    fill(*pc, total, p.tipo == "C" ? "PRESENTACION COSEGURO" : "PRESENTACION MENSUAL", desde, hasta);
  }
  pc->close();
  pi->close();
  // The presentations' bag also holds an order by number first: the export asks for "fecha".
  ctx.indexBag("presenca", "presenca", {{"id", "id_pres", ""}, {"fecha", "fecha_pres", ""}});
  ctx.indexBag("presitem", "presitem", {{"presitem", "id_pres", ""}});
}

}  // namespace mksuite
