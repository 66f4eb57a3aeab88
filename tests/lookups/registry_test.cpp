// Every look-up routine is callable by name, and SUS_LIQ answers false until the host
// registers its own.
#include <gtest/gtest.h>

#include "lookup_fixture.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"

namespace tolvo::test {
namespace {

using LookupRegistryTest = LookupTest;

TEST_F(LookupRegistryTest, EveryRoutineIsRegisteredUnderItsName) {
  for (const char* n : {"OBLI_MAT", "ES_PSI", "VA_EL_LOD", "CHK_FILT", "GET_MAT", "MIRA_MEMO", "LEDIT8", "LAB8", "SUS_LIQ"})
    EXPECT_NE(xb::functions().find(n), nullptr) << n;
  EXPECT_FALSE(xb::evalText("SUS_LIQ(.F.)").log);
}

TEST_F(LookupRegistryTest, TheHostsSuspensionTestIsKept) {
  xb::registerFunction("SUS_LIQ", [](std::span<xb::Value>) { return xb::Value::logical(true); });
  registerLookupRoutines();
  EXPECT_TRUE(xb::evalText("SUS_LIQ(.F.)").log);
}

}  // namespace
}  // namespace tolvo::test
