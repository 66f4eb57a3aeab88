// Every routine of the register is callable by name from expression strings.
#include <gtest/gtest.h>

#include "customer_fixture.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

using CustomerRegistryTest = CustomerTest;

// A missing name streams into the failure message, so the report shows which of the routines is
// not registered.
TEST_F(CustomerRegistryTest, EveryRoutineIsRegisteredUnderItsName) {
  for (const char* n : {"CARGA_CL", "REEMPLA_CL", "PANZA5", "PANZA55", "PANZA56", "PONE_TDOC", "SACA_TDOC",
                        "VALCUIT", "OK_DOCU", "OK_LEGAJO", "GET_ZONA", "MODICLI", "MODICLI2", "BUSCA23",
                        "TOCADO", "MO_PU"})
    EXPECT_NE(xb::functions().find(n), nullptr) << n;
}

TEST_F(CustomerRegistryTest, TheBufferByNameAsAMaintainerUsesIt) {
  openCustomers();
  xb::area().goTo(2);
  // After CARGA_CL on record 2, NOM_AFI2 can be read by name from an expression.
  EXPECT_TRUE(xb::evalText("CARGA_CL()").log);
  EXPECT_EQ(xb::evalText("TRIM(NOM_AFI2)").str, "LOPEZ ANA");
  xb::evalText("NOM_AFI3 := 'ANA'");
  // The lock from RBLOQUEO2 is taken before REEMPLA_CL runs and released after it, before the
  // stored field is read back.
  EXPECT_TRUE(xb::evalText("RBLOQUEO2()").log);
  EXPECT_TRUE(xb::evalText("REEMPLA_CL()").isNil());
  xb::area().unlock();
  // The stored NOMBRE is NOM_AFI2 "LOPEZ ANA" and NOM_AFI3 "ANA" joined by ", ".
  EXPECT_EQ(xb::rtrim(stored(2, "NOMBRE").str), "LOPEZ ANA, ANA");
  EXPECT_TRUE(xb::evalText("VALCUIT('20-12345678-6')").log);
}

}  // namespace
}  // namespace tolvo::test
