// The settings table: key building, defaults, the caller's work area and soft seek.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

class IniTest : public BaseTest {
 protected:
  void makeIni() {
    makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PUNTO", 'N', 2, 0}, {"VALOR", 'C', 20, 0}},
              {{T("TROVA_TIRA"), N(0), T("  S  ")},
               {T("TROVA_PVEX"), N(0), T("    ")},
               {T("PUNT_PE_PART"), N(0), T("10")},
               {T("NOMBRE_MUY_LARG"), N(0), T("cut")},
               {T("POR_PUNTO"), N(3), T("tres")},
               {T("POR_PUNTO"), N(12), T("doce")},
               {T("POR_PUNTO"), N(0), T("cero")},
               {T("POR_PUNTO"), N(5), T("cinco")}});
    makeIndex("ini", "NOMBRE+STR(PUNTO,2)", "INI", "ini");
  }
};

TEST_F(IniTest, MissingTableGivesTheDefaultAndTouchesNothing) {
  xb::rt().set.softseek = true;
  EXPECT_EQ(GET_INI("trova_tira", "0", "N"), "N");
  EXPECT_EQ(GET_INI("punt_pe_os", "0", "     "), "     ");
  EXPECT_EQ(GET_INI("punt_pe_os", "0"), "");
  EXPECT_TRUE(xb::rt().set.softseek);
}

TEST_F(IniTest, ReadsTrimmedValuesByCaseBlindNameAndPoint) {
  makeIni();
  struct Case {
    const char* cual;
    const char* pto;
    const char* defa;
    const char* want;
  } cases[] = {
      {"trova_tira", "0", "N", "S"},          // trimmed at both ends
      {"TROVA_TIRA", "0", "N", "S"},          // case-blind
      {"trova_pvex", "0", "N", "N"},          // blank value: the default
      {"punt_pe_os", "0", "     ", "     "},  // missing: the default untrimmed
      {"nombre_muy_largo_de_mas", "0", "", "cut"},  // first 15 characters
      {"por_punto", "3", "", "tres"},
      {"por_punto", "12", "", "doce"},
      {"por_punto", "", "", "cero"},
      {"por_punto", "05", "", "cero"},  // begins with "0": point 0, not 5
      {"por_punto", "7", "x", "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GET_INI(c.cual, c.pto, std::string(c.defa)), c.want) << c.cual << "/" << c.pto;
}

// From an expression string the default comes back exactly as passed, whatever its type:
// a number at its own width, a date as the date. A found value is always the trimmed text.
TEST_F(IniTest, DefaultOfAnyTypeComesBackAsPassed) {
  struct Case {
    const char* expr;
    const char* want;  // VALTYPE, then the value as the console shows it
  } cases[] = {
      {"GET_INI('x', '0', 5)", "N         5"},
      {"GET_INI('x', '0', VAL('00012'))", "N   12"},
      {"GET_INI('x', '0', 1.50)", "N         1.50"},
      {"DTOS(GET_INI('x', '0', STOD('20250131')))", "C20250131"},
      {"GET_INI('x', '0', .T.)", "L.T."},
      {"GET_INI('x', '0', '     ')", "C     "},
      {"GET_INI('x', '0')", "C"},
      {"GET_INI('trova_tira', '0', 5)", "CS"},
      {"GET_INI('trova_pvex', '0', 7)", "N         7"},  // blank value: the default
  };
  for (bool withTable : {false, true}) {
    if (withTable) makeIni();
    for (const Case& c : cases) {
      const std::string expr = c.expr;
      if (!withTable && expr.find("trova") != std::string::npos) continue;
      const xb::Value v = xb::evalText(expr);
      EXPECT_EQ(std::string(1, v.typeLetter()) + xb::consoleText(v, xb::rt().set), c.want) << expr;
    }
  }
  // The default is the routine's private DEFA while it runs, as passed.
  EXPECT_EQ(xb::evalText("GET_INI('x', '0', 5) + 1").num, 6);
}

TEST_F(IniTest, CallerAreaComesBackAndSoftSeekStaysOff) {
  makeIni();
  makeTable("otra", {{"X", 'C', 1, 0}}, {{T("a")}});
  xb::select(3);
  xb::useArea("otra", {}, true, false);
  xb::rt().set.softseek = true;
  EXPECT_EQ(GET_INI("punt_pe_part", "0", ""), "10");
  EXPECT_EQ(xb::workAreas().currentNumber(), 3);
  EXPECT_FALSE(xb::rt().set.softseek);
  EXPECT_EQ(xb::workAreas().selectNumber("ini"), 0);  // closed again

  // From an empty area, the free area it used (the lowest) stays current.
  xb::select(5);
  GET_INI("punt_pe_part", "0", "");
  EXPECT_EQ(xb::workAreas().currentNumber(), 1);
}

TEST_F(IniTest, WriterChangesOnlyExistingSettings) {
  PUT_INI("trova_tira", "0", "X");  // no table: nothing happens
  makeIni();
  PUT_INI("trova_tira", "0", "  N  ");
  EXPECT_EQ(GET_INI("trova_tira", "0", "?"), "N");
  PUT_INI("no_existe", "0", "Z");
  EXPECT_EQ(GET_INI("no_existe", "0", "?"), "?");
  xb::useArea("ini", {}, true);
  EXPECT_EQ(xb::area().lastRec(), 8u);  // never created
}

}  // namespace
}  // namespace tolvo::test
