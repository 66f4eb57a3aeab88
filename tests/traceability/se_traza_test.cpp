// The traceability test and the bar-code choice over the current product.
#include <gtest/gtest.h>

#include "tolvo/traceability/traza.h"
#include "traza_fixture.h"
#include "xbase/core/numeric.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

using SeTrazaTest = TrazaTest;

TEST_F(SeTrazaTest, OverrideDecidesWhenItSaysYesOrNo) {
  struct Fila { const char* traza; const char* forzada; bool necesita; };
  const Fila filas[] = {
      {"S", "S", true},  {"S", "N", false}, {"S", " ", true},  {"N", "S", true},  {"N", "N", false},
      {"N", " ", false}, {" ", "S", true},  {" ", "N", false}, {" ", " ", false},
      // Anything but S, N or blank in either flag: no.
      {"X", "S", false}, {"S", "X", false}, {"s", " ", false}, {" ", "s", false},
  };
  std::vector<std::vector<xb::Value>> tabla;
  for (const Fila& f : filas) tabla.push_back({T(f.traza), T(f.forzada), T("1"), N(0), T("X")});
  abrirProducto(tabla);
  for (std::size_t i = 0; i < std::size(filas); ++i) {
    xb::area("PRODUCTO").goTo(static_cast<uint32_t>(i + 1));
    EXPECT_EQ(xb::evalText("SE_TRAZA()").log, filas[i].necesita)
        << "TRAZA '" << filas[i].traza << "' TRAZA_F '" << filas[i].forzada << "'";
  }
}

TEST_F(SeTrazaTest, BarCodeIsTheProductCodeFromEightDigits) {
  abrirProducto({{T(" "), T(" "), T("1234567"), N(7791234567893), T("A")},
                 {T(" "), T(" "), T("12345678"), N(7791234567893), T("B")},
                 {T(" "), T(" "), T(""), N(7790000000017), T("C")},
                 {T(" "), T(" "), T("9999999"), N(0), T("D")}});
  const double esperado[] = {7791234567893, 12345678, 7790000000017, 0};
  for (uint32_t r = 1; r <= 4; ++r) {
    xb::area("PRODUCTO").goTo(r);
    EXPECT_EQ(GET_BEST_BAR().num, esperado[r - 1]) << r;
  }
  // As the capture dialog writes it for the GTIN: 14 digits, zeros in front.
  xb::area("PRODUCTO").goTo(1);
  EXPECT_EQ(xb::evalText("STR_0(GET_BEST_BAR(), 14)").str, "07791234567893");
}

TEST_F(SeTrazaTest, BarCodeKeptAsTextReadsTheSame) {
  // The demo pharmacy's producto keeps CODVAR as 13 characters of digits.
  makeTable("producto", {{"CODPROD", 'C', 13, 0}, {"CODVAR", 'C', 13, 0}},
            {{T("123"), T("7791234567893")}, {T("  77912345678"), T("7791234567893")}});
  xb::useArea("producto", "PRODUCTO", true);
  xb::area().goTop();
  EXPECT_EQ(xb::evalText("GET_BEST_BAR()").num, 7791234567893);
  xb::area().skip();
  EXPECT_EQ(xb::evalText("GET_BEST_BAR()").num, 77912345678);
}

// The code's number is what VAL() gives for the stored text, width and decimals included
// (a number as wide as the text would print differently in the host's STR()).
TEST_F(SeTrazaTest, BarCodeHasTheWidthVALGives) {
  makeTable("producto", {{"CODPROD", 'C', 13, 0}, {"CODVAR", 'C', 13, 0}},
            {{T("12345678"), T("")}, {T("7791234567893"), T("")}, {T("  77912345678"), T("")},
             {T("12345678.5"), T("")}, {T("1234"), T("7791234567893")}, {T("1234"), T("12345.25")}});
  xb::useArea("producto", "PRODUCTO", true);
  for (xb::area().goTop(); !xb::area().eof(); xb::area().skip()) {
    // A code of 8 digits or more is the bar code; below that CODVAR is.
    const std::string codprod = xb::area().get("CODPROD").str;
    const std::string field = xb::valNumber(codprod) > 9999999 ? "CODPROD" : "CODVAR";
    SCOPED_TRACE(codprod);
    const xb::Value got = GET_BEST_BAR();
    const xb::Value want = xb::evalText("VAL(PRODUCTO->" + field + ")");
    EXPECT_EQ(got.num, want.num);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.dec, want.dec);
    EXPECT_EQ(xb::evalText("STR(GET_BEST_BAR())").str, xb::evalText("STR(VAL(PRODUCTO->" + field + "))").str);
  }
}

TEST_F(SeTrazaTest, WithoutProductoOpenItIsARuntimeError) {
  EXPECT_THROW(SE_TRAZA(), xb::Error);
  EXPECT_THROW(GET_BEST_BAR(), xb::Error);
}

}  // namespace
}  // namespace tolvo::test
