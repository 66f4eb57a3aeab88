// Every expression text the suite stores or builds (index keys, FOR conditions, filters,
// relations, VALID texts), evaluated against one record.
#include <gtest/gtest.h>

#include "tests/expr/fake_area.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"

namespace {

using xb::Value;

TEST(SystemExpressions, KeysConditionsFiltersRelationsAndValids) {
  xb::resetRuntime();
  xbtest::FakeAreas areas;
  // Ten days back keeps "fecha>date()-365" true on whatever day the suite runs, and the date still
  // reads through dtos and dtoc.
  int32_t fecha = xb::today() - 10;
  // Numbers carry width and decimals as FoxPro fields do, so str() pads to the width asked: NUMERO
  // 4711 through str(numero,6) is "  4711", giving "FA  4711".
  areas.open(1, "movim", {{"COMPTE", Value::text("FA")},
                          {"NUMERO", Value::number(4711, 6, 0)},
                          {"FECHA", Value::date(fecha)},
                          {"PTO_VTA", Value::number(3, 2, 0)},
                          {"NUT", Value::number(1234567, 8, 0)},
                          {"ZETA", Value::number(42, 8, 0)},
                          {"NU_FISCAL", Value::number(99, 8, 0)},
                          {"CODIGO", Value::text("art-aa 001 ")},
                          {"DESCRIP", Value::text("Aspirina 500")},
                          {"IMPORTE", Value::number(-3.5, 12, 2)},
                          {"ID_TIPO", Value::text("P")},
                          {"ID_PELAGO", Value::text("0000012345")},
                          {"DEPTO", Value::number(12, 4, 0)},
                          {"ID_COMPRA", Value::number(17, 6, 0)},
                          {"LIQUIDAC", Value::number(7, 4, 0)},
                          {"NUM_LIQ", Value::number(8, 4, 0)},
                          {"DESC_PAGO", Value::text("EFECTIVO  ")},
                          {"LIQ", Value::text("   7")},
                          {"PADRON", Value::text("PAD")},
                          {"COD_PLAN", Value::text("C1")},
                          {"NUM", Value::number(5, 3, 0)}});
  // The related table for the "liquida->" cases: CODIGO 7 through str(...,4) is "   7", equal to
  // movim's LIQ.
  areas.open(2, "liquida", {{"CODIGO", Value::number(7, 4, 0)},
                            {"PADRON", Value::text("PAD")},
                            {"COD_PLAN", Value::text("C1")}});
  // Unqualified field names in the texts resolve against the selected area, movim.
  areas.select(1);
  // Expressions reach fields only through this pointer, so it is set before any compile and
  // cleared at the end, before the local areas go away.
  xb::setAreaAccess(&areas);
  // Registered by the table layer and by the operator check in the real programs.
  xb::registerFunction("DELETED", [](std::span<Value>) { return Value::logical(false); });
  // True only for exactly two arguments, "VENDEDOR" and 5, the number ES_OK holds below.
  xb::registerFunction("OK_VENDE", [](std::span<Value> a) {
    return Value::logical(a.size() == 2 && a[0].str == "VENDEDOR" && a[1].num == 5);
  });
  // ES_OK is private to this scope, and its later reassignment stays inside it.
  xb::PrivateScope scope;
  xb::memvars().makePrivate("ES_OK", Value::integer(5));

  // want is the console rendering of the result, or "error" when compile or eval throws xb::Error.
  // For example, IMPORTE -3.5 with width 12 and 2 decimals renders as "       -3.50".
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"compte+str(numero,6)", "FA  4711"},
      {"dtos(fecha)+compte+str(numero,6)", xb::dtos(fecha) + "FA  4711"},
      {"fecha", xb::dtoc(fecha, xb::rt().set)},
      {"str(pto_vta,2)+str(nut,8)", " 3 1234567"},
      {"str(pto_vta,2)+str(zeta,8)", " 3      42"},
      {"str(pto_vta,2)+str(nu_fiscal,8)", " 3      99"},
      {"str(pto_vta,2)", " 3"},
      {"zeta>0", ".T."},
      {"upper(codigo)", "ART-AA 001 "},
      {"upper(descrip)", "ASPIRINA 500"},
      {"importe", "       -3.50"},
      {"importe<0", ".T."},
      {"descrip", "Aspirina 500"},
      {"codigo", "art-aa 001 "},
      {"!deleted()", ".T."},
      {"id_tipo+id_pelago", "P0000012345"},
      {"str(depto,4)", "  12"},
      {"str(id_compra,6)+codigo", "    17art-aa 001 "},
      {"str(liquidac,4)", "   7"},
      {"str(num_liq,4)", "   8"},
      {"desc_pago", "EFECTIVO  "},
      {"str(num,3)", "  5"},
      {"fecha>date()-365", ".T."},
      {"liq=str(liquida->codigo,4)", ".T."},
      {"padron=liquida->padron .AND. cod_plan=liquida->cod_plan", ".T."},
      {".t.", ".T."},
      {"es_ok $ 'SN'", "error"},  // ES_OK is a number here: the yes/no box uses text
      {"ok_vende('VENDEDOR',es_ok)", ".T."},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      xb::Expr e = xb::Expr::compile(c.text);
      // Rendering goes through the runtime's SET state, which also formats the plain "fecha" case
      // through dtoc.
      got = xb::consoleText(e.eval(), xb::rt().set);
    } catch (const xb::Error&) {
      got = "error";
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
  // The same text that failed on a number now holds: "S" is in 'SN'.
  xb::memvars().assign("ES_OK", Value::text("S"));
  EXPECT_TRUE(xb::Expr::compile("es_ok $ 'SN'").evalLogical());
  xb::setAreaAccess(nullptr);
}

}  // namespace
