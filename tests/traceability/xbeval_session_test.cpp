// The parser, the traceability test and the bar code called by name at the dot prompt over
// a generated pharmacy, with the host's variables read back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pharmacy_session.h"
#include "tests/xbeval/work_dir.h"

namespace {

using xbtest::slurp;

TEST(TrazaAtThePrompt, RoutinesByNameLeaveTheVariablesReadable) {
  xbeval::test::WorkDir dir("traza_xbeval");
  ASSERT_EQ(std::system(MKSUITE_BIN " . --size tiny --seed 1 >/dev/null"), 0);
  // Seed 1: product 11 has a 13-digit own code, product 1 a 4-digit one; product 5 is
  // flagged S and overridden N, product 36 flagged N and overridden S, product 1 N and N.
  std::ofstream("sesion.txt") << "USE producto ALIAS PRODUCTO NEW\n"
                                 "GO 11\n"
                                 "GET_BEST_BAR() == VAL(CODPROD) .AND. VAL(CODPROD) > 9999999\n"
                                 "GO 1\n"
                                 "GET_BEST_BAR() == CODVAR .AND. VAL(CODPROD) <= 9999999\n"
                                 "GO 5\n"
                                 "SE_TRAZA()\n"
                                 "GO 36\n"
                                 "SE_TRAZA()\n"
                                 "GO 1\n"
                                 "SE_TRAZA()\n"
                                 "DESDO_TZ('+C10107791234567890' + '21AB;C<GS>10LOTE7<GS>17271130', .F.)\n"
                                 "TRAZA_CB\n"
                                 "TRAZA_SE\n"
                                 "TRAZA_LO\n"
                                 "DTOS(TRAZA_VE)\n"
                                 "DESDO_TZ('corto', .F.)\n"
                                 "LEN(TRAZA_TZ)\n";
  ASSERT_EQ(std::system(XBEVAL_BIN " < sesion.txt > sesion.out 2>&1"), 0);
  EXPECT_EQ(slurp("sesion.out"),
            "L\t.T.\n"
            "L\t.T.\n"
            "L\t.F.\n"
            "L\t.T.\n"
            "L\t.F.\n"
            "L\t.T.\n"
            "C\t07791234567890\n"
            "C\tAB;C                \n"
            "C\tLOTE7     \n"
            "C\t20271130\n"
            "L\t.T.\n"
            "N\t        60\n");
}

}  // namespace
