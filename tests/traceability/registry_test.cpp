// Every traceability routine is callable by name from expression strings, and what they
// leave is readable by name afterwards.
#include <gtest/gtest.h>

#include "tolvo/traceability/traza.h"
#include "traza_fixture.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"

namespace tolvo::test {
namespace {

using TrazaRegistryTest = TrazaTest;

TEST_F(TrazaRegistryTest, EveryRoutineIsRegisteredUnderItsName) {
  for (const char* n : {"DESDO_TZ", "SE_TRAZA", "GET_BEST_BAR", "GET_TRAZA", "CARTEL4"})
    EXPECT_NE(xb::functions().find(n), nullptr) << n;
}

TEST_F(TrazaRegistryTest, ParserThroughAnExpressionLeavesTheVariables) {
  EXPECT_TRUE(xb::evalText("DESDO_TZ('01" + kG + "21ABC@10L1@17251231', .F.)").log);
  EXPECT_EQ(xb::evalText("TRAZA_CB").str, kG);
  EXPECT_EQ(xb::evalText("LEN(TRAZA_SE)").num, 20);
  EXPECT_EQ(xb::evalText("TRIM(TRAZA_LO)").str, "L1");
  EXPECT_EQ(xb::evalText("DTOS(TRAZA_VE)").str, "20251231");
  // Wrong argument types are an argument error, not a crash.
  EXPECT_THROW(xb::evalText("DESDO_TZ(12, .F.)"), xb::Error);
  EXPECT_THROW(xb::evalText("DESDO_TZ('x', 'y')"), xb::Error);
  // Left out, the mode is the silent one.
  EXPECT_TRUE(xb::evalText("DESDO_TZ('01" + kG + "21XYZ')").log);
  EXPECT_EQ(xb::evalText("TRIM(TRAZA_SE)").str, "XYZ");
  EXPECT_EQ(teclasPendientes().size(), 0u);
}

TEST_F(TrazaRegistryTest, EveryTextOfTheFormsCallsRegisteredRoutines) {
  for (const FormEntry& entry : traceabilityForms()) {
    SCOPED_TRACE(std::string(entry.name));
    for (const FormItem& item : entry.form->items) {
      for (std::string_view text : expressionsOf(item)) {
        std::vector<std::string> names;
        ASSERT_NO_THROW(names = xb::calledFunctions(text)) << text;
        for (const std::string& n : names)
          EXPECT_TRUE(xb::functions().find(n) || xb::functions().findNative(n)) << n << " in " << text;
      }
    }
  }
}

}  // namespace
}  // namespace tolvo::test
