// The export's routines called by name from expression strings, as the suite's runtime
// allows: every routine is in the function table, a step called that way reads the run
// state from the variables of its names, and a routine of the sales walk outside the walk
// finds none of the walk's variables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "pel2tro2/register.h"
#include "pel2tro2/run.h"
#include "tolvo/base/base.h"
#include "tolvo/customers/customers.h"
#include "tolvo/lookups/lookups.h"
#include "tolvo/products/products.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/runtime.h"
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

// The names one family of the tools module registers, beyond the runtime's own functions.
std::set<std::string> routinesOf(void (*registerFamily)()) {
  xb::resetRuntime();
  const std::vector<std::string> builtins = xb::functions().names();
  registerFamily();
  std::set<std::string> out;
  for (const std::string& n : xb::functions().names())
    if (std::find(builtins.begin(), builtins.end(), n) == builtins.end()) out.insert(n);
  xb::resetRuntime();
  return out;
}

// The program tolvo carries the tools module for the suite's host programs: every routine
// of the base, the customer register, the look-ups, the product panel and the traceability
// capture is in the function table it runs with, and compiled into the program itself.
TEST_F(ByName, TheProgramCarriesEveryRoutineOfTheToolsModule) {
  std::set<std::string> module;
  for (void (*family)() : {&tolvo::registerBaseRoutines, &tolvo::registerCustomerRoutines,
                           &tolvo::registerLookupRoutines, &tolvo::registerProductRoutines,
                           &tolvo::registerTraceabilityRoutines}) {
    const std::set<std::string> names = routinesOf(family);
    EXPECT_FALSE(names.empty());
    module.insert(names.begin(), names.end());
  }
  for (const char* n : {"CASCADA", "SPEED_STAT", "PROCESA_ZIP", "MODICLI", "LAB8", "GET_TRAZA", "CARTEL_1G"})
    EXPECT_TRUE(module.count(n)) << n;

  pel2tro2::registerProgramRoutines();
  std::ifstream in(TOLVO_BIN, std::ios::binary);
  ASSERT_TRUE(in) << TOLVO_BIN;
  const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const std::string& name : module) {
    EXPECT_NE(xb::functions().find(name), nullptr) << name;
    EXPECT_NE(program.find(name + '\0'), std::string::npos) << name << " is not in " TOLVO_BIN;
  }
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

// MAIN called by name checks its period as the command line does: refused, nothing touched.
TEST_F(ByName, MainByNameRefusesAPeriodThatIsNoRun) {
  master();
  pel2tro2::registerExportRoutines();
  for (const char* call : {"MAIN('', '20250101')", "MAIN('', '', '20261215')", "MAIN('', '20250102', '20250101')"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(xb::evalText(call).num, 2);
    EXPECT_TRUE(rows("trova_0").empty());
  }
}

// Every variable of the run state stands for its member, with the member's type: declared
// from a run and read back, the run comes back whole.
TEST_F(ByName, RunStateVariablesRoundTrip) {
  pel2tro2::Run r;
  r.QUE_ES = "ZORAFE1"; r.FE1 = 2460000; r.FE2 = 2460010; r.PARAM4 = "x"; r.SOLOCMP = "S";
  r.TROVA_TIRA = "S"; r.TROVA_PVEX = "03"; r.ES_QVA = true; r.HAY_KSTR = true; r.SUSU = 5;
  r.K2K2 = 7; r.MILLON1 = 2e6; r.MILLON2 = 3e6; r.FEC_MI = 2459000; r.IVA_GEN_A = 21;
  r.ENTI_PAP = 25; r.CODIGO_FAR = "05";
  xb::PrivateScope scope;
  for (const char* name : {"QUE_ES", "FE1", "FE2", "PARAM4", "SOLOCMP", "TROVA_TIRA", "TROVA_PVEX",
                           "ES_QVA", "HAY_KSTR", "SUSU", "K2K2", "MILLON1", "MILLON2", "FEC_MI",
                           "IVA_GEN_A", "ENTI_PAP", "CODIGO_FAR"})
    pel2tro2::declareRunVar(r, name);
  const pel2tro2::Run back = pel2tro2::runFromMemvars();
  EXPECT_EQ(std::tie(back.QUE_ES, back.FE1, back.FE2, back.PARAM4, back.SOLOCMP, back.TROVA_TIRA,
                     back.TROVA_PVEX, back.ES_QVA, back.HAY_KSTR, back.FEC_MI, back.CODIGO_FAR),
            std::tie(r.QUE_ES, r.FE1, r.FE2, r.PARAM4, r.SOLOCMP, r.TROVA_TIRA, r.TROVA_PVEX,
                     r.ES_QVA, r.HAY_KSTR, r.FEC_MI, r.CODIGO_FAR));
  EXPECT_EQ(std::tie(back.SUSU, back.K2K2, back.MILLON1, back.MILLON2, back.IVA_GEN_A, back.ENTI_PAP),
            std::tie(r.SUSU, r.K2K2, r.MILLON1, r.MILLON2, r.IVA_GEN_A, r.ENTI_PAP));
}

}  // namespace
}  // namespace exporttest
