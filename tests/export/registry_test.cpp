// The export's routines called by name from expression strings, as the suite's runtime
// allows: every routine is in the function table, a step called that way reads the run
// state from the variables of its names, and a routine of the sales walk outside the walk
// finds none of the walk's variables.
#include <gtest/gtest.h>

#include "pel2tro2/register.h"
#include "tests/export/fixture.h"
#include "xbase/core/error.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"

namespace exporttest {
namespace {

class ByName : public ExportDir {};

TEST_F(ByName, EveryRoutineOfTheExportIsInTheFunctionTable) {
  pel2tro2::registerExportRoutines();
  for (const char* name :
       {"MAIN", "A_TXT", "INKEYX", "VENTAS", "GET_TER", "CALC_GRA", "GET_ZETA", "ES_EL_ULTI",
        "COMPACTA_N1", "COMPRAS", "O_S", "KSTR_CMP", "GEN_RENDI_CA_TR", "GEN_RENDI_DE_TR",
        "GET_EQ", "VALRE_IN_TR", "TARJE_IN_TR", "CTACT_IN_TR"})
    EXPECT_NE(xb::functions().find(name), nullptr) << name;
}

TEST_F(ByName, SalesWalkRoutineOutsideTheWalkFindsNoVariables) {
  pel2tro2::registerExportRoutines();
  try {
    xb::evalText("GET_ZETA()");
    FAIL() << "GET_ZETA ran without the sales walk";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.subCode, 1003) << e.reportLine();
  }
}

TEST_F(ByName, StepByNameReadsTheRunStateFromVariables) {
  master();
  std::vector<Doc> d(3);
  d[1].pto = 3;
  d[2].pto = 7;
  for (std::size_t i = 0; i < d.size(); ++i) d[i].numero = static_cast<double>(i + 1);
  sales(d, {});
  pel2tro2::registerExportRoutines();
  const pel2tro2::Run r = run();
  xb::PrivateScope scope;
  xb::memvars().makePrivate("FE1", xb::Value::date(r.FE1));
  xb::memvars().makePrivate("FE2", xb::Value::date(r.FE2));
  xb::memvars().makePrivate("SUSU", xb::Value::integer(static_cast<long long>(r.SUSU)));
  xb::memvars().makePrivate("TROVA_PVEX", xb::Value::text("03"));
  xb::evalText("VENTAS()");
  std::vector<double> got;
  for (const auto& rec : rows("trova_1")) got.push_back(rec.at("NUMERO").num);
  EXPECT_EQ(got, (std::vector<double>{1, 3}));  // point of sale 3 left out by the variable
}

}  // namespace
}  // namespace exporttest
