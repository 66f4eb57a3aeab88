// The claims step: which presentations reach trova_4, and how each line of trova_5 gets
// its plan's type, paying insurer, mandatary and co-insurers.
#include "pel2tro2/steps.h"
#include "tests/export_workdir/workdir.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/table/workarea.h"

namespace workdirtest {
namespace {

std::vector<xb::FieldSpec> presFields(bool item) {
  std::vector<xb::FieldSpec> s = {{"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}};
  if (item) s.push_back({"NUM_LIQ", 'N', 4});
  else {
    s.push_back({"ESTADO", 'C', 10});
    s.push_back({"TIPO", 'C', 1});
  }
  for (const xb::FieldSpec& f : std::vector<xb::FieldSpec>{
           {"NOMBRE", 'C', 30}, {"BRUTO", 'N', 12, 2}, {"OS", 'N', 12, 2}, {"BONIF", 'N', 12, 2},
           {"NETO", 'N', 12, 2}, {"RECETAS", 'N', 6}, {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8},
           {"HASTA", 'D', 8}, {"PERIODO", 'C', 6}})
    s.push_back(f);
  return s;
}

Row amounts(const char* nombre, double bruto) {
  return {T(nombre), N(bruto), N(bruto * 0.6), N(bruto * 0.05), N(bruto * 0.55), N(12), N(30),
          D(2024, 2, 1), D(2024, 2, 29), T("202402")};
}

Row pres(int id, xb::Value fecha, const char* estado, const char* tipo, double bruto) {
  Row r = {N(id), fecha, T(estado), T(tipo)};
  for (auto& v : amounts("PRESENTACION", bruto)) r.push_back(v);
  return r;
}

Row item(int id, xb::Value fecha, int plan, double bruto) {
  Row r = {N(id), fecha, N(plan)};
  for (auto& v : amounts("PLAN", bruto)) r.push_back(v);
  return r;
}

class Claims : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    makeInterfaceTables(*this);
    makeTable("entidad", {{"ID", 'N', 4}, {"NOMBRE", 'C', 30}, {"ID_MANDATA", 'N', 4}},
              {{N(12), T("OSDE"), N(901)}, {N(7), T("IOMA"), N(903)}, {N(25), T("PAMI"), N(902)},
               {N(63), T("OSECAC"), N(904)}});
    makeBag("entidad", "entidad", {{"nombre", "nombre"}, {"id", "id"}});
    // Plan 2 sends its second co-insurance to the PAP-30 insurer (COSE2 "N"); plan 4's
    // insurer 77 is not in entidad.
    makeTable("liquida",
              {{"ID_LIQ", 'N', 4}, {"TIPO", 'C', 2}, {"ID_ENTI", 'N', 4}, {"ID_COS1", 'N', 4},
               {"ID_COS2", 'N', 4}, {"COSE2", 'C', 1}},
              {{N(2), T("AM"), N(12), N(7), N(63), T("N")},
               {N(4), T("PM"), N(77), N(0), N(0), T("S")},
               {N(7), T("CR"), N(63), N(25), N(12), T("S")}});
    makeBag("liquida", "liquida1", {{"liquida1", "str(id_liq,4)"}});
    makeTable("presenca", presFields(false),
              {pres(101, D(2024, 2, 29), "OK", "N", 100), pres(102, D(2024, 3, 1), "OK", "N", 200),
               pres(103, D(2024, 3, 2), " OK ", "C", 300), pres(104, D(2024, 3, 2), "ok", "N", 400),
               pres(105, D(2024, 3, 2), "", "N", 500), pres(106, D(2024, 3, 2), "ANULADA", "N", 600),
               pres(107, D(2024, 3, 3), "OK-ENV", "C", 700), pres(108, D(2024, 3, 31), "OK", "N", 800),
               pres(109, D(2024, 4, 1), "OK", "N", 900)});
    makeBag("presenca", "presenca", {{"id", "id_pres"}, {"fecha", "fecha_pres"}});
    makeTable("presitem", presFields(true),
              {item(108, D(2024, 3, 31), 4, 80), item(102, D(2024, 3, 1), 2, 120),
               item(102, D(2024, 3, 1), 4, 80), item(103, D(2024, 3, 2), 2, 100),
               item(103, D(2024, 3, 2), 7, 150), item(103, D(2024, 3, 2), 99, 50),
               item(104, D(2024, 3, 2), 2, 400), item(101, D(2024, 2, 29), 2, 100),
               item(109, D(2024, 4, 1), 2, 900)});
    makeBag("presitem", "presitem", {{"presitem", "id_pres"}});

    run.FE1 = xb::julianFromYmd(2024, 3, 1);
    run.FE2 = xb::julianFromYmd(2024, 3, 31);
    run.SUSU = 5;
    run.ENTI_PAP = 25;
  }
  pel2tro2::Run run;
};

// Presentations 102, 103, 107 and 108 in state OK; in co-insurance presentation 103 plan 2
// pays through its first co-insurer 7 (mandatary 903), its plan number becomes 10002 and
// its second co-insurer is the PAP-30 insurer 25; plan 7 keeps its own (12); plan 99 is
// missing and reads blank; plan 4's insurer 77 has no mandatary. Checked by hand once.
TEST_F(Claims, ExportsPresentationsInStateOkWithTheirLines) {
  pel2tro2::O_S(run);
  expectGolden("purchases_claims", "o_s_trova_4.txt", textCopy("trova_4"));
  expectGolden("purchases_claims", "o_s_trova_5.txt", textCopy("trova_5"));
  EXPECT_FALSE(xb::area().used());
}

TEST_F(Claims, WithoutPresentationsTableTheStepDoesNothing) {
  std::filesystem::remove("presenca.dbf");
  makeTable("trova_4", interfaceFields("trova_4"), {{N(5), N(1)}});
  pel2tro2::O_S(run);
  EXPECT_EQ(textCopy("trova_4"), "5,1,,\"\",0.00,0.00,0.00,0.00,0,0,,,\"\"\r\n\x1A");
}

// The relation from the plans reads the presentations by alias: a failure half-way through
// the walk must not leave it behind to be evaluated when the tables close.
TEST_F(Claims, AFailureInTheWalkLeavesNoRelationOnAClosedTable) {
  std::vector<xb::FieldSpec> bad = interfaceFields("trova_5");
  bad.pop_back();  // no ID_COS2: the first line of the walk fails
  std::filesystem::remove("trova_5.dbf");
  xb::dbCreate("trova_5", bad);
  EXPECT_THROW(pel2tro2::O_S(run), xb::Error);
  xb::area("PRESENCA").close();
  EXPECT_NO_THROW(xb::area("PRESITEM").skip());
  EXPECT_NO_THROW(xb::closeAll());
}

}  // namespace
}  // namespace workdirtest
