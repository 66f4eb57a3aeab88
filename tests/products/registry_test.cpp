// Every routine of the product panel and maintenance is callable by name from expression
// strings, as the suite's programs and the dot prompt call them.
#include <gtest/gtest.h>

#include "products_fixture.h"
#include "tolvo/products/products.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

using ProductRegistryTest = ProductsTest;

TEST_F(ProductRegistryTest, EveryRoutineIsRegisteredUnderItsName) {
  const char* names[] = {"CASCADA",    "GEN_DESCX",  "IN_LOG_PRE", "PROCESA_ZIP", "SPEED2",
                         "GET_VENXSUC", "GET_PRO",   "CALC_MES",   "SPEED_STAT",  "GET_STOCKS",
                         "GET_MULTI",  "GET_ULTCPA", "GET_LISTA4"};
  for (const char* n : names) EXPECT_NE(xb::functions().find(n), nullptr) << n;
}

TEST_F(ProductRegistryTest, CallsThroughExpressions) {
  EXPECT_EQ(xb::evalText("CALC_MES(STOD('20240531'))").str, "May24");
  EXPECT_EQ(xb::evalText("CALC_MES(STOD('20240531'), 'C')").str, "Ma24");
  makeTable("producto", {{"DESCRIPX", 'C', 68, 0}}, {{T("ASPIRINA")}});
  xb::useArea("producto", {}, true);
  EXPECT_EQ(xb::evalText("LEN(GEN_DESCX())").num, 69);
  // Equal codes: nothing to do, and no table is touched.
  EXPECT_TRUE(xb::evalText("CASCADA('1007', '   1007')").isNil());
  EXPECT_THROW(xb::evalText("CALC_MES(STOD('20240531'), 5)"), xb::Error);
}

}  // namespace
}  // namespace tolvo::test
