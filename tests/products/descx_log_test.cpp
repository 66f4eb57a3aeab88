// The display description and the price-change log.

#include <gtest/gtest.h>

#include "products_fixture.h"
#include "second_process.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

// Builds the stored 68-character field: the name padded to 44, then the presentation right-aligned
// in 24. For "X 20" that is 44 + 20 blanks + 4 characters.
std::string descripx(const std::string& name, const std::string& pres) {
  std::string d = name;
  d.resize(44, ' ');
  return d + std::string(24 - pres.size(), ' ') + pres;
}

using GenDescxTest = ProductsTest;

TEST_F(GenDescxTest, NameBlankPresentationIn69) {
  makeTable("producto", {{"DESCRIPX", 'C', 68, 0}},
            {{T(descripx("ASPIRINA", "500 MG X 2").c_str())}, {T("")},
             {T(descripx("  IBUPROFENO FORTE", "X 20").c_str())}});
  makeTable("otros", {{"DESCRIPX", 'C', 68, 0}}, {{T(descripx("CREMA", "X 1").c_str())}});
  xb::useArea("producto", {}, true);
  xb::useArea("otros", "OTROS", true);
  xb::select("producto");
  // The name and presentation are trimmed and joined by one blank, then padded to 69. "ASPIRINA
  // 500 MG X 2" is 19 characters plus 50 blanks.
  EXPECT_EQ(GEN_DESCX(), "ASPIRINA 500 MG X 2" + std::string(50, ' '));
  EXPECT_EQ(GEN_DESCX(""), GEN_DESCX());
  // The alias names the area to read, here OTROS rather than the current PRODUCTO.
  EXPECT_EQ(GEN_DESCX("otros"), "CREMA X 1" + std::string(60, ' '));
  xb::area().goTo(2);
  // A blank record still yields a full 69 blanks.
  EXPECT_EQ(GEN_DESCX(), std::string(69, ' '));
  xb::area().goTo(3);
  // The name's leading blanks are dropped.
  EXPECT_EQ(GEN_DESCX(), "IBUPROFENO FORTE X 20" + std::string(48, ' '));
}

// log_pre starts with one record (code 0001, vendor 9), so tests can tell an appended record from
// a rewritten one.
class InLogPreTest : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    businessDate(2024, 6, 10);
    makeTable("log_pre",
              {{"CODIGO", 'C', 7, 0},     {"VENDEDOR", 'N', 4, 0},   {"FECHA", 'D', 8, 0},
               {"HORA", 'C', 8, 0},       {"LISTA", 'C', 2, 0},      {"VENTA_VIE", 'N', 12, 2},
               {"VENTA_NUE", 'N', 12, 2}, {"COSTO_VIE", 'N', 12, 2}, {"COSTO_NUE", 'N', 12, 2},
               {"MARGEN_VIE", 'N', 7, 2}, {"MARGEN_NUE", 'N', 7, 2}, {"OFE1_VIE", 'N', 12, 2},
               {"OFE1_NUE", 'N', 12, 2},  {"OFE2_VIE", 'N', 12, 2},  {"OFE2_NUE", 'N', 12, 2},
               {"DET", 'C', 2, 0},        {"DEPTO_VIE", 'N', 4, 0},  {"DEPTO_NUE", 'N', 4, 0}},
              {{T("   0001"), N(9)}});
    // Record 1 is the one whose FEC_ACTU stays unchanged; records 2 and 3 are stamped.
    makeTable("producto", {{"CODIGO", 'C', 7, 0}, {"CODIGO2", 'N', 6, 0}, {"FEC_ACTU", 'D', 8, 0}},
              {{T("   1234"), N(1234), D(2020, 1, 1)},
               {T("   5678"), N(0), D(2020, 1, 1)},
               {T("   9999"), N(61000), D(2020, 1, 1)}});
    xb::useArea("producto", {}, true);
  }
  // The last log record's field.
  xb::Value logged(const char* field) {
    // The caller's area number is kept so it can be reselected after the log is read through a
    // separate CHK area, leaving PRODUCTO current.
    const int caller = xb::workAreas().currentNumber();
    xb::useArea("log_pre", "CHK", true);
    xb::area().goBottom();
    xb::Value v = xb::area().get(field);
    xb::area().close();
    xb::select(caller);
    return v;
  }
};

TEST_F(InLogPreTest, OfferKeepsKindsInDetAndAmounts) {
  xb::area().goTo(1);
  xb::area().rlock();
  // For an offer, the first letter of each value goes into DET ("PD") and the numbers go into
  // OFE1_VIE and OFE1_NUE. The sale pair stays zero.
  IN_LOG_PRE(T("   1234"), "OFERTA1", T("P10"), T("D15"), N(7), "03");
  EXPECT_EQ(logged("OFE1_VIE").num, 10);
  EXPECT_EQ(logged("OFE1_NUE").num, 15);
  EXPECT_EQ(logged("DET").str, "PD");
  EXPECT_EQ(logged("VENTA_VIE").num, 0);
  EXPECT_EQ(logged("CODIGO").str, "   1234");
  EXPECT_EQ(logged("VENDEDOR").num, 7);
  EXPECT_EQ(logged("LISTA").str, "03");
  EXPECT_EQ(logged("FECHA").jd, xb::julianFromYmd(2024, 6, 10));
  // HORA is eight characters with a colon at offset 2.
  EXPECT_EQ(logged("HORA").str.size(), 8u);
  EXPECT_EQ(logged("HORA").str[2], ':');
  // A drug-database product keeps its price date.
  EXPECT_EQ(xb::area().get("FEC_ACTU").jd, xb::julianFromYmd(2020, 1, 1));
  EXPECT_EQ(xb::area().alias(), "PRODUCTO");
}

TEST_F(InLogPreTest, EachFieldFillsItsPair) {
  struct Case {
    const char* campo;
    const char* vie;
    const char* nue;
  };
  // A field is matched by its start, so VENTA_LISTA2 fills the VENTA pair.
  const Case cases[] = {{"VENTA", "VENTA_VIE", "VENTA_NUE"},   {"COSTO", "COSTO_VIE", "COSTO_NUE"},
                        {"MARGEN", "MARGEN_VIE", "MARGEN_NUE"}, {"DEPTO", "DEPTO_VIE", "DEPTO_NUE"},
                        {"VENTA_LISTA2", "VENTA_VIE", "VENTA_NUE"}};  // begins with VENTA
  xb::area().goTo(1);
  xb::area().rlock();
  for (const Case& c : cases) {
    IN_LOG_PRE(T("   1234"), c.campo, N(12), N(34), N(7));
    EXPECT_EQ(logged(c.vie).num, 12) << c.campo;
    EXPECT_EQ(logged(c.nue).num, 34) << c.campo;
    // With no list passed, LISTA is left blank.
    EXPECT_EQ(logged("LISTA").str, "  ") << c.campo;
  }
  // PRECIO matches no pair, but a record with the code is still appended.
  IN_LOG_PRE(T("   1234"), "PRECIO", N(12), N(34), N(7));
  EXPECT_EQ(logged("VENTA_VIE").num, 0);
  EXPECT_EQ(logged("CODIGO").str, "   1234");
}

TEST_F(InLogPreTest, OwnProductsGetTheDateOfTheChange) {
  for (int rec : {2, 3}) {
    xb::area().goTo(rec);
    xb::area().rlock();
    IN_LOG_PRE(xb::area().get("CODIGO"), "VENTA", N(1), N(2), N(7));
    EXPECT_EQ(xb::area().get("FEC_ACTU").jd, xb::julianFromYmd(2024, 6, 10)) << rec;
  }
  // Called from another table: nothing is stamped anywhere.
  makeTable("otra", {{"CODIGO2", 'N', 6, 0}, {"FEC_ACTU", 'D', 8, 0}}, {{N(0), D(2020, 1, 1)}});
  xb::useArea("otra", {}, true);
  IN_LOG_PRE(T("   5678"), "VENTA", N(1), N(2), N(7));
  EXPECT_EQ(xb::area().get("FEC_ACTU").jd, xb::julianFromYmd(2020, 1, 1));
}

TEST_F(InLogPreTest, RefusedAppendIsRetriedAndWritesNoOtherRecord) {
  // Another workstation holds the table's append lock until the append is seen waiting for it.
  holdInChild([] { return xbtest::lockAppendByte("log_pre.dbf"); });
  // The child releases the append lock only once the append is seen blocked, so the retry path
  // runs. Exactly one record is added after the original.
  letGoWhenBlockedOn("log_pre.dbf");
  xb::area().goTo(1);
  xb::area().rlock();
  IN_LOG_PRE(T("   1234"), "COSTO", N(5), N(6), N(7));
  EXPECT_TRUE(sawBlocked());
  EXPECT_EQ(column("log_pre", "CODIGO"), (std::vector<std::string>{"   0001", "   1234"}));
  xb::useArea("log_pre", "CHK", true);
  EXPECT_EQ(xb::area().get("VENDEDOR").num, 9);  // the first record is untouched
  EXPECT_EQ(xb::area().get("COSTO_NUE").num, 0);
}

}  // namespace
}  // namespace tolvo::test
