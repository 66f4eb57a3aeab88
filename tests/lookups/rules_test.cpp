// The prescription rules against small plan, product and filter tables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

// Uses hand-made tables in the test folder instead of the generated pharmacy. SetUp leaves LIQUIDA
// current in area 1 and PRODUCTO in area 2 ordered by code.
class RulesTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    registerLookupRoutines();
    // QVA is cleared, so MIRA_MEMO shows the notes; PlanNotesAndPage sets it only for its second
    // half.
    unsetenv("QVA");
    // Laboratory 12 and department 3 are listed under filter 12; monodrug 40 under 997.
    makeTable("filt_la", {{"FILTRO", 'N', 3, 0}, {"LABORA", 'N', 4, 0}}, {{N(12), N(12)}, {N(5), N(7)}});
    // Key is the filter in three columns and then the laboratory in four, e.g. filter 12,
    // laboratory 12 gives " 12  12"; the look-ups' seeks must build the same layout.
    makeIndex("filt_la", "str(filtro,3)+str(labora,4)", "filt_la", "filt_la");
    makeTable("filt_de", {{"FILTRO", 'N', 3, 0}, {"DEPTO", 'N', 4, 0}}, {{N(12), N(3)}});
    makeIndex("filt_de", "str(filtro,3)+str(depto,4)", "filt_de", "filt_de");
    makeTable("filt_fa", {{"FILTRO", 'N', 3, 0}, {"FAMILIA", 'N', 5, 0}}, {{N(12), N(8)}});
    makeIndex("filt_fa", "str(filtro,3)+str(familia,5)", "filt_fa", "filt_fa");
    // Monodrug 41 (product record 1) is under 12, and 40 (record 4) under 997.
    makeTable("filt_mo", {{"FILTRO", 'N', 3, 0}, {"MONODROGA", 'N', 5, 0}}, {{N(997), N(40)}, {N(12), N(41)}});
    makeIndex("filt_mo", "str(filtro,3)+str(monodroga,5)", "filt_mo", "filt_mo");
    // Products: code, PSI, VL, LABORA, DEPTO, FAMILIA, MONODROGA.
    makeTable("producto",
              {{"CODIGO", 'C', 7, 0}, {"PSI", 'C', 1, 0}, {"VL", 'C', 1, 0}, {"LABORA", 'C', 4, 0},
               {"DEPTO", 'N', 4, 0}, {"FAMILIA", 'C', 5, 0}, {"MONODROGA", 'N', 5, 0}},
              {{T("   1001"), T("2"), T("S"), T("0012"), N(3), T("00008"), N(41)},   // psychotropic
               {T("   1002"), T("5"), T("S"), T("0012"), N(4), T("00009"), N(1)},    // not controlled
               {T("   1003"), T(" "), T("4"), T("0007"), N(3), T("00008"), N(2)},    // official prescription
               {T("   1004"), T("6"), T("S"), T("0001"), N(1), T("00001"), N(40)},   // narcotic, monodrug under 997
               {T("   1005"), T("1"), T(" "), T("0001"), N(1), T("00001"), N(1)}});  // not controlled
    makeIndex("producto", "codigo", "codigo", "producto");
    // Records 1 to 3 are plans 25 (type S, lower-case prefixes, notes), 26 (type P, COMEN2 holds
    // no_matri, prefixes MN MPR) and 27 (type A, empty). The table has no index, so plan() moves
    // by record number.
    makeTable("liquida",
              {{"CODIGO", 'N', 4, 0}, {"TIPO", 'C', 1, 0}, {"COMEN2", 'C', 30, 0}, {"FAM_ADVE", 'C', 90, 0},
               {"XCOMEN", 'M', 10, 0}},
              {{N(25), T("S"), T(""), T("mn mp"), T("Receta por duplicado.")},
               {N(26), T("P"), T("plan no_matri"), T("MN MPR"), T("")},
               {N(27), T("A"), T(""), T(""), T("")}});
    // LIQUIDA stays current so the tests can check that each rule gives the caller's area back.
    xb::select(1);
    xb::useArea("liquida", {}, true, false);
    xb::select(2);
    xb::useArea("producto", {}, true, false);
    xb::area().setIndex({"producto"});
    xb::select(1);
  }
  // Rewrites the ini table each call; a null qtliq leaves out the Q_T_LIQ row so the rule falls
  // back to its default.
  void settings(const std::string& obli, const char* qtliq) {
    std::vector<std::vector<xb::Value>> rows = {{T("OBLI_MATRI"), N(0), T(obli.c_str())}};
    if (qtliq) rows.push_back({T("Q_T_LIQ"), N(0), T(qtliq)});
    makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}}, rows);
    makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
  }
  void plan(long rec) { xb::area("LIQUIDA").goTo(static_cast<uint32_t>(rec)); }
  void product(long rec) { xb::area("PRODUCTO").goTo(static_cast<uint32_t>(rec)); }
  // The sale's lines: codes and quantities.
  void sale(const std::vector<std::pair<const char*, double>>& lines) {
    const Host& h = host();
    // Slot 0 is unused, lines go in 1..n, and slot n+1 holds a controlled code with quantity 1; an
    // empty sale gives size 2 and TOPEMAX 0, so reading past TOPEMAX would show as a wrong answer.
    h.CODIG2.resize(lines.size() + 2);
    h.CANTID.resize(lines.size() + 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      h.CODIG2.at(i + 1) = T(lines[i].first);
      h.CANTID.at(i + 1) = N(lines[i].second);
    }
    h.CODIG2.at(lines.size() + 1) = T("   1001");  // a line beyond TOPEMAX is never read
    h.CANTID.at(lines.size() + 1) = N(1);
    h.TOPEMAX = static_cast<double>(lines.size());
  }
};

TEST_F(RulesTest, ControlledProductByItsListOrSaleCondition) {
  // Record 1 has PSI 2, record 3 has VL 4 and record 4 has PSI 6; records 2 and 5 are expected to
  // be not controlled.
  const struct { long rec; bool controlled; } cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {5, false}};
  for (const auto& c : cases) {
    product(c.rec);
    EXPECT_EQ(ES_PSI(), c.controlled) << "record " << c.rec;
    EXPECT_EQ(ES_PSI(false), c.controlled) << "record " << c.rec;
  }
  // At the end of the table (a code not found) nothing is controlled.
  xb::area("PRODUCTO").goTo(99);
  EXPECT_FALSE(ES_PSI());
}

TEST_F(RulesTest, SaleModeSkipsEmptyLinesAndFilter997) {
  product(2);
  sale({});
  EXPECT_FALSE(ES_PSI(true));
  EXPECT_EQ(xb::area("PRODUCTO").recno(), 2u) << "no line: the product stays";
  // The first line has quantity 0 and is skipped; the walk ends on record 2 (code 1002), which is
  // not controlled.
  sale({{"   1001", 0}, {"   1002", 1}});
  EXPECT_FALSE(ES_PSI(true));
  EXPECT_EQ(xb::area("PRODUCTO").recno(), 2u) << "left on the last line with a quantity";
  sale({{"   1004", 2}});  // narcotic, but its monodrug is listed under 997
  EXPECT_FALSE(ES_PSI(true));
  // Code 9999 is not found and 1004 is excluded by filter 997, so the walk reaches the third line,
  // record 3, controlled by its sale condition, and stops before 1002.
  sale({{"   9999", 1}, {"   1004", 1}, {"   1003xx", 1}, {"   1002", 1}});
  EXPECT_TRUE(ES_PSI(true));
  EXPECT_EQ(xb::area("PRODUCTO").recno(), 3u) << "the line that ended the walk";
  EXPECT_EQ(xb::area().alias(), "LIQUIDA");
}

TEST_F(RulesTest, FilterTableOfCases) {
  product(1);  // laboratory 12, department 3, family 8, monodrug 41
  const struct { double filtro; const char* mode; const char* letters; bool pass; } cases[] = {
      {0, "X", "LLZ", true},  {12, "I", "LD", true},  {12, "E", "LD", false}, {12, "I", "LDFM", true},
      {12, "I", "LL", false}, {12, "X", "L", false},  {12, "E", "", true},    {12, "I", "", true},
      {12, "I", "l", false},  {5, "I", "L", false},   {5, "E", "LD", true},   {12, "E", "D ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VA_EL_LOD(c.filtro, c.mode, c.letters), c.pass) << c.filtro << " " << c.mode << " " << c.letters;
  product(3);  // laboratory 7: listed under 5, not under 12; department 3 under 12
  EXPECT_FALSE(VA_EL_LOD(12, "I", "LD"));
  EXPECT_FALSE(VA_EL_LOD(12, "E", "LD"));
  EXPECT_TRUE(VA_EL_LOD(5, "I", "L"));
  // No filter table stays open and the caller's area is current again.
  EXPECT_EQ(xb::area().alias(), "LIQUIDA");
  // A select number of 0 means no area holds that alias any more.
  for (const char* t : {"FILT_LA", "FILT_DE", "FILT_FA", "FILT_MO"}) EXPECT_EQ(xb::workAreas().selectNumber(t), 0) << t;
  // Soft seek never makes a record count as found.
  xb::rt().set.softseek = true;
  // The seek for filter 12, laboratory 7 lands on a following key under soft seek, yet the rule
  // must still see it as not found.
  EXPECT_FALSE(VA_EL_LOD(12, "I", "L")) << "laboratory 7 lands on the next key";
  xb::rt().set.softseek = false;
  // A filter table that does not exist is a run-time error, as the suite has it.
  std::remove("filt_fa.dbf");
  // Letter F is the one that opens filt_fa, so only this call meets the missing file.
  EXPECT_THROW(VA_EL_LOD(12, "I", "F"), xb::Error);
}

TEST_F(RulesTest, LicenceObligationByPlanTypeAndSale) {
  sale({{"   1001", 1}});
  settings("", "S");
  plan(1);
  // Each check below follows one setting: empty OBLI_MATRI gives false; plan 1 (type S) with
  // Q_T_LIQ left out gives true; plan 3 (type A) gives false.
  EXPECT_FALSE(OBLI_MAT()) << "obli_matri empty";
  settings("MEDICOS1", nullptr);
  plan(1);
  EXPECT_TRUE(OBLI_MAT()) << "type S with q_t_liq's default";
  plan(3);
  EXPECT_FALSE(OBLI_MAT()) << "type A";
  settings("MEDICOS1", "SP");
  plan(1);
  EXPECT_TRUE(OBLI_MAT()) << "a controlled line";
  // Code 1001 is controlled but its quantity is 0, and 1002 is not controlled.
  sale({{"   1002", 1}, {"   1001", 0}});
  plan(1);
  EXPECT_FALSE(OBLI_MAT()) << "no controlled line with a quantity";
  plan(2);
  sale({{"   1001", 1}});
  EXPECT_FALSE(OBLI_MAT()) << "no_matri in lower case";
}

TEST_F(RulesTest, LicencePrefixes) {
  plan(1);
  // Plan 1's lower-case "mn mp" comes back in upper case, one word per position.
  EXPECT_EQ(GET_MAT(1), "MN");
  EXPECT_EQ(GET_MAT(2), "MP");
  plan(2);
  // Plan 2's second word is MPR, but only as many characters as the first word (two) are returned.
  EXPECT_EQ(GET_MAT(2), "MP") << "read with the first word's length";
  plan(3);
  EXPECT_EQ(GET_MAT(1), "");
  EXPECT_EQ(GET_MAT(2), "");
}

TEST_F(RulesTest, PlanNotesAndPage) {
  plan(1);
  con::setKeyRoutine(-41, "MIRA_MEMO");
  const std::string before = con::saveAll();
  // -41 is the key bound just above; 27 then leaves the notes. The binding must survive the call
  // unchanged.
  keys->type({-41, 27});  // F12 while the notes are shown does nothing
  MIRA_MEMO();
  // The memo text from XCOMEN must have been drawn, and the screen restored afterwards.
  EXPECT_NE(keys->seenWith(1, "Receta por duplicado."), nullptr);
  EXPECT_EQ(con::saveAll(), before);
  EXPECT_EQ(con::keyRoutine(-41), "MIRA_MEMO");
  EXPECT_TRUE(rec->opens.empty());

  // With QVA on the plan's page opens in the browser, whole.
  setenv("QVA", "si", 1);
  makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}},
            {{T("INTRANET_URL"), N(0), T("http://docs.farmacia.lan:8080")}});
  makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
  MIRA_MEMO();
  ASSERT_EQ(rec->opens.size(), 1u);
  // The address is the INTRANET_URL base followed by the fixed site path, with plan 1's code 25 in
  // cod.
  EXPECT_EQ(rec->opens[0],
            "http://docs.farmacia.lan:8080/share/page/site/obras-sociales/corvane-rd-obrasocial"
            "?cod=25&s=&campo=name&orden=asc");
  EXPECT_EQ(con::keyRoutine(-41), "MIRA_MEMO");
  unsetenv("QVA");
}

TEST_F(RulesTest, PlanPageOnlyForWebAddresses) {
  // The base's trailing slash is kept and the path follows it with no second slash; each listed
  // value must give an empty result.
  EXPECT_EQ(planPage("https://intra/", 7).value_or(""),
            "https://intra/share/page/site/obras-sociales/corvane-rd-obrasocial?cod=7&s=&campo=name&orden=asc");
  for (const char* bad : {"", "file:///etc/passwd", "intra:8080", "http://a b", "http://x\" & calc", "cmd.exe /c"})
    EXPECT_FALSE(planPage(bad, 7)) << bad;
}

TEST_F(RulesTest, RulesByName) {
  plan(1);
  product(1);
  EXPECT_TRUE(xb::evalText("ES_PSI()").log);
  EXPECT_TRUE(xb::evalText("VA_EL_LOD(12, 'I', 'LD')").log);
  EXPECT_EQ(xb::evalText("GET_MAT(2)").str, "MP");
  EXPECT_FALSE(xb::evalText("OBLI_MAT()").log);
  // CHK_FILT reads TIPO_FILT; here its result must equal the negation of the current area's found
  // flag after the call.
  xb::memvars().makePrivate("TIPO_FILT", T("E"));
  EXPECT_TRUE(xb::evalText("CHK_FILT()").log == !xb::area().found());
}

}  // namespace
}  // namespace tolvo::test
