// The maintenance routines from the dot prompt, over a generated pharmacy: a product's code
// changed with CASCADA, its description and a month label shown.
#include "pharmacy_session.h"

namespace {

class ProductSession : public xbtest::PharmacySession {
 protected:
  ProductSession() : PharmacySession("products_xbeval", "--size tiny --seed 3") {}
};

TEST_F(ProductSession, CascadaGenDescxAndCalcMesByName) {
  expectAnswers({{"ARCH_FECHA := 'fecha'", ""},
                 {"CALC_MES(STOD('20240531'))", "C\tMay24"},
                 {"CALC_MES(STOD('20240531'), 'C')", "C\tMa24"},
                 {"USE producto", ""},
                 {"LEN(GEN_DESCX())", "N\t        69"},
                 {"CLOSE", ""},
                 {"CASCADA('1007', '9999990')", "U\tNIL"},
                 {"USE compras", ""},
                 {"SET INDEX TO compras3", ""},
                 {"SEEK '   1007'", ""},
                 {"FOUND()", "L\t.F."},  // no purchase left under the old code
                 {"SEEK '9999990'", ""},
                 {"FOUND()", "L\t.T."}});
}

}  // namespace
