// The maintenance routines from the dot prompt, over a generated pharmacy: a product's code
// changed with CASCADA, its description and a month label shown.
#include "pharmacy_session.h"

namespace {

class ProductSession : public xbtest::PharmacySession {
 protected:
  ProductSession() : PharmacySession("products_xbeval", "--size tiny --seed 3") {}
};

TEST_F(ProductSession, CascadaGenDescxAndCalcMesByName) {
  const std::string out = replay(
      "ARCH_FECHA := 'fecha'\n"
      "CALC_MES(STOD('20240531'))\n"
      "CALC_MES(STOD('20240531'), 'C')\n"
      "USE producto\n"
      "LEN(GEN_DESCX())\n"
      "CLOSE\n"
      "CASCADA('1007', '9999990')\n"
      "USE compras\n"
      "SET INDEX TO compras3\n"
      "SEEK '   1007'\n"
      "FOUND()\n"
      "SEEK '9999990'\n"
      "FOUND()\n");
  EXPECT_NE(out.find("C\tMay24\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C\tMa24\n"), std::string::npos) << out;
  EXPECT_NE(out.find("N\t        69\n"), std::string::npos) << out;
  EXPECT_NE(out.find("L\t.F.\nL\t.T.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("E\t"), std::string::npos) << out;
}

}  // namespace
