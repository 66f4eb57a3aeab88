// The purchases step on a small pharmacy: which documents reach trova_3, how their lines are
// totalled into trova_7, the purchase book and the converter run.
#include <filesystem>
#include <map>

#include "pel2tro2/kestrum/form.h"
#include "pel2tro2/kestrum/spreadsheet.h"
#include "pel2tro2/steps.h"
#include "tests/export_workdir/workdir.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/table/output_file.h"
#include "xbase/table/workarea.h"

namespace workdirtest {
namespace {

using Doc = std::map<std::string, xb::Value>;

std::vector<xb::FieldSpec> provemovFields() {
  std::vector<xb::FieldSpec> f = {
      {"FEC_REAL", 'D', 8},   {"TIPO", 'C', 2},       {"IMPORTE", 'N', 12, 2}, {"ID_COMPRA", 'N', 6},
      {"NUMERO", 'C', 13},    {"CODIGO", 'C', 6},     {"TIPOGASTOX", 'N', 2},  {"GRAVADO", 'N', 12, 2},
      {"EXENTO", 'N', 12, 2}, {"IVA", 'N', 12, 2},    {"IVA2", 'N', 12, 2},    {"IVA3337", 'N', 12, 2},
      {"IB", 'N', 12, 2},     {"IBP", 'N', 12, 2},    {"IB1", 'N', 12, 2},     {"IB2", 'N', 12, 2},
      {"DESCUENTO", 'N', 12, 2}, {"FECHA", 'D', 8},   {"FECHAX", 'D', 8},      {"ID_SUC_ORI", 'N', 4},
      {"TIP_COM_RE", 'C', 2}, {"NUM_COM_RE", 'C', 13}};
  for (int i = 1; i <= 27; ++i) f.push_back({"PIB" + std::to_string(i), 'N', 12, 2});
  return f;
}

Row provemovRow(const Doc& d) {
  Row r;
  for (const auto& f : provemovFields()) {
    auto it = d.find(f.name);
    r.push_back(it == d.end() ? kNil : it->second);
  }
  return r;
}

// The step and what the driver does with its book when it is due: written to kstrcmp.txt and
// made into the spreadsheet. Why no spreadsheet was made, empty when it was or none was due.
std::string purchases(const pel2tro2::Run& run) {
  const pel2tro2::PurchaseBook book = pel2tro2::COMPRAS(run);
  if (book.KS_1.empty()) return {};
  pel2tro2::kestrum::writePurchaseBook(book);
  return pel2tro2::kestrum::makeSpreadsheet();
}

class Compras : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    makeInterfaceTables(*this);
    makeTable("producto", {{"CODIGO", 'C', 7}, {"DESCRIP", 'C', 20}, {"DEPTO", 'N', 4}},
              {{T("   1001"), T("IBUPROFENO"), N(1)}, {T("   1002"), T("SHAMPOO"), N(2)}});
    // The order the step asks for by name is not the bag's first.
    makeBag("producto", "producto", {{"depto", "str(depto,4)"}, {"codigo", "codigo"}});
    makeTable("proveenc", {{"CODIGO", 'C', 6}, {"NOMBRE", 'C', 30}, {"CUIT", 'C', 13}},
              {{T("DROG01"), T("DROGUERIA DEL SUD S.A."), T("30-50001234-5")},
               {T("DROG02"), T("MONROE & CIA"), T("30-51112223-9")},
               {T("DROG03"), T("DISTRIBUIDORA NORTE"), T("30712345670")}});
    makeBag("proveenc", "proveenc", {{"proveenc", "upper(codigo)"}});

    auto doc = [](int id, xb::Value fecha, const char* tipo, double importe, const char* numero,
                  const char* prov, double gasto, Doc extra = {}) {
      Doc d = {{"FEC_REAL", fecha}, {"TIPO", T(tipo)}, {"IMPORTE", N(importe)},
               {"ID_COMPRA", N(id)}, {"NUMERO", T(numero)}, {"CODIGO", T(prov)},
               {"TIPOGASTOX", N(gasto)}, {"GRAVADO", N(importe * 0.8)},
               {"EXENTO", N(importe * 0.03)}, {"IVA", N(importe * 0.17)},
               {"FECHA", fecha}, {"FECHAX", fecha}};
      for (auto& [k, v] : extra) d[k] = v;
      return provemovRow(d);
    };
    makeTable("provemov", provemovFields(),
              {doc(1, D(2024, 2, 29), "FA", 100, "0001-00000001", "DROG01", 1),
               doc(2, D(2024, 3, 1), "FA", 1220, "0001-00001234", "DROG01", 1,
                   {{"IVA2", N(10.5)}, {"IB", N(3.3)}, {"IBP", N(4.4)}, {"IB1", N(5.5)},
                    {"IB2", N(6.6)}, {"DESCUENTO", N(7.7)}, {"IVA3337", N(8.8)},
                    {"PIB8", N(12.5)}, {"PIB11", N(3)}, {"PIB25", N(1.25)}, {"PIB24", N(24)},
                    {"ID_SUC_ORI", N(2)}}),
               doc(3, D(2024, 3, 1), "TK", 80, "0002-00000003", "DROG01", 1),
               doc(4, D(2024, 3, 2), "FB", 500, "0003-00000044", "drog02", 4),
               doc(5, D(2024, 3, 2), "NC", 100, "0004-00000005", "DROG03", 1,
                   {{"FECHAX", kNil}, {"TIP_COM_RE", T("FA")}, {"NUM_COM_RE", T("0001-00001234")}}),
               doc(6, D(2024, 3, 3), "FA", 50, "0005-00000006", "XXX999", 1),
               doc(7, D(2024, 3, 3), "FC", 0, "0006-00000007", "DROG01", 1),
               doc(8, D(2024, 3, 4), "RE", -12.3, "0007-00000008", "DROG02", 1),
               doc(9, D(2024, 3, 4), "CC", 99.99, "0008-00000009", "DROG03", 1),
               doc(10, D(2024, 3, 31), "FA", 1234.5, "0009-00000010", "DROG01", 1),
               doc(11, D(2024, 4, 1), "FA", 77, "0010-00000011", "DROG01", 1)});
    makeBag("provemov", "provemo6", {{"provemo6", "fec_real"}});

    auto line = [](int id, const char* codigo, double cant, double precio) {
      return Row{N(id), D(2024, 3, 1), T("10:00:00"), T(codigo), N(precio), N(precio * 0.7),
                 N(cant), N(1), N(3)};
    };
    makeTable("compras",
              {{"ID_COMPRA", 'N', 6}, {"FECHA", 'D', 8}, {"HORA", 'C', 8}, {"CODIGO", 'C', 7},
               {"PRECIO", 'N', 12, 2}, {"COSTO", 'N', 12, 2}, {"CANTIDAD", 'N', 8},
               {"ID_CONCEPT", 'N', 4}, {"VENDEDOR", 'N', 4}},
              {line(10, "   1002", 1, 9), line(2, "   1001", 2, 10), line(2, "   1002", 1, 20),
               line(2, "   1001", 3, 11), line(4, "9999999", 5, 30), line(6, "   1002", 1, 40),
               line(7, "   1001", 1, 50), line(1, "   1001", 9, 60), line(11, "   1001", 9, 70)});
    makeBag("compras", "compras5", {{"compras5", "str(id_compra,6)"}});

    run.FE1 = xb::julianFromYmd(2024, 3, 1);
    run.FE2 = xb::julianFromYmd(2024, 3, 31);
    run.SUSU = 5;
    run.CODIGO_FAR = "05";
    run.HAY_KSTR = true;
  }

  long records(const std::string& table) {
    const int n = xb::useArea(table, "CNT", true);
    const long r = xb::area(n).lastRec();
    xb::area(n).close();
    return r;
  }

  pel2tro2::Run run;
};

// Documents of the listed types within the range, with their lines totalled per product,
// and the purchase book with a line per exported document; checked by hand once.
TEST_F(Compras, ExportsTheRangeAndWritesThePurchaseBook) {
  EXPECT_EQ(purchases(run), "");

  expectGolden("purchases_claims", "compras_trova_3.txt", textCopy("trova_3"));
  expectGolden("purchases_claims", "compras_trova_7.txt", textCopy("trova_7"));
  expectGolden("purchases_claims", "compras_kstrcmp.txt", read("kstrcmp.txt"));
  EXPECT_EQ(rec->commands, std::vector<std::string>{"plancon kstrcmp kstrcmpo rep_compras_zun"});
  EXPECT_NE(screen->console.find("Armando planilla para ZUN..."), std::string::npos);
  // The working files of the totalling are gone; every table is closed.
  EXPECT_FALSE(exists("trova_7x.dbf"));
  EXPECT_FALSE(exists("trova_7.cdx"));
  EXPECT_FALSE(xb::area().used());
  EXPECT_EQ(xb::workAreas().currentNumber(), 1);
}

// A converter that cannot be started or ends with an error made no spreadsheet: the step
// says so and leaves the reason for the closing lines, whatever an earlier run left.
TEST_F(Compras, ConverterFailureIsReportedNotAnnounced) {
  struct Case { int status; const char* reason; };
  for (const Case& c : {Case{0, ""}, Case{127, "no se encuentra plancon"},
                        Case{126, "plancon no se puede ejecutar"},
                        Case{-1, "no se pudo ejecutar plancon"},
                        Case{2, "plancon termino con error 2"}}) {
    rec->exitCodes.push_back(c.status);
    screen->console.clear();
    EXPECT_EQ(purchases(run), c.reason) << c.status;
    const bool said = screen->console.find("No se creo rep_compras_zun.xls: " + std::string(c.reason)) != std::string::npos;
    EXPECT_EQ(said, c.status != 0) << screen->console;
    // The step's tables are made all the same.
    EXPECT_EQ(records("trova_3"), 7);
    EXPECT_EQ(records("trova_7"), 5);
  }
}

// A book that cannot be written stops the run naming it, and never reaches the converter,
// which would make this period's spreadsheet out of the book an earlier run left.
TEST_F(Compras, BookThatCannotBeWrittenStopsTheRunNamingIt) {
  std::filesystem::create_directory("kstrcmp.txt");  // a name that cannot be opened as a file
  try {
    purchases(run);
    FAIL() << "the book was taken as written";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.fileName, "kstrcmp.txt") << e.reportLine();
  }
  EXPECT_TRUE(rec->commands.empty());
}

TEST_F(Compras, ZeroTotalsAreKeptOnlyWithQva) {
  purchases(run);
  EXPECT_EQ(records("trova_3"), 7);
  const std::string without = read("kstrcmp.txt");

  run.ES_QVA = true;
  purchases(run);
  EXPECT_EQ(records("trova_3"), 8);
  const std::string with = read("kstrcmp.txt");
  EXPECT_EQ(without.find("0006-00000007"), std::string::npos);
  EXPECT_NE(with.find("000600000007"), std::string::npos);
  // Its line follows it into trova_7.
  EXPECT_NE(textCopy("trova_7").find(",7,"), std::string::npos);
}

TEST_F(Compras, NothingInTheRangeLeavesAnEarlierBookAndRunsNoConverter) {
  xb::writeWholeFile("kstrcmp.txt", "earlier run\r\n");
  run.FE1 = xb::julianFromYmd(2025, 1, 1);
  run.FE2 = xb::julianFromYmd(2025, 1, 31);
  purchases(run);
  EXPECT_EQ(records("trova_3"), 0);
  EXPECT_EQ(records("trova_7"), 0);
  EXPECT_EQ(read("kstrcmp.txt"), "earlier run\r\n");
  EXPECT_TRUE(rec->commands.empty());
}

TEST_F(Compras, EndBeforeStartExportsNothing) {
  std::swap(run.FE1, run.FE2);
  purchases(run);
  EXPECT_EQ(records("trova_3"), 0);
  EXPECT_FALSE(exists("kstrcmp.txt"));
}

TEST_F(Compras, WithoutTheTemplateNoBookIsMade) {
  run.HAY_KSTR = false;
  purchases(run);
  EXPECT_EQ(records("trova_3"), 7);
  EXPECT_FALSE(exists("kstrcmp.txt"));
  EXPECT_TRUE(rec->commands.empty());
}

// The driver has emptied trova_3 and trova_7 already; the step empties them again, so
// records a failed earlier step left behind never reach the accounting.
TEST_F(Compras, StartsFromEmptyInterfaceTables) {
  purchases(run);
  purchases(run);
  EXPECT_EQ(records("trova_3"), 7);
  EXPECT_EQ(records("trova_7"), 5);
}

TEST(KestrumAmount, SixteenCharactersTwoDecimals) {
  struct Case { double v; const char* text; };
  for (const Case& c : {Case{1234.5, "         1234.50"}, Case{-12.3, "          -12.30"},
                        Case{0, "            0.00"}, Case{0.005, "            0.01"},
                        Case{-0.001, "            0.00"}, Case{1e15, "****************"}})
    EXPECT_EQ(pel2tro2::kestrum::amount(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace workdirtest

namespace workdirtest {
namespace {

// Another program holding trova_3 stops the step at once, naming the table, before any
// document is read.
TEST_F(Compras, InterfaceTableHeldElsewhereStopsWithItsName) {
  ASSERT_NE(xb::useArea("trova_3", "HELD", false), 0);
  try {
    pel2tro2::COMPRAS(run);
    FAIL() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_NE(e.reportLine().find("trova_3"), std::string::npos) << e.reportLine();
  }
}

}  // namespace
}  // namespace workdirtest
