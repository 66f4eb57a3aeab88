// The product information panel: its texts and labels, the look-ups, the stock box, the
// last purchase, the multi-drug list and the keys (statistics, drug database, maintenance
// program, printer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "products_fixture.h"
#include "tools/mksuite/productos.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/colour.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

unsigned attr(const char* colour) { return static_cast<unsigned>(xb::term::colorToN(colour)); }

// Builds a DESCRIPX value with the name padded to 44 columns and the presentation right-aligned in
// the next 24; for "500 MG X 20" (11 characters) 13 spaces come before it, 68 characters in all.
std::string descripx(const std::string& name, const std::string& pres) {
  std::string d = name;
  d.resize(44, ' ');
  return d + std::string(24 - pres.size(), ' ') + pres;
}

// producto as the demo pharmacy makes it.
const std::vector<xb::FieldSpec> kProducto = [] {
  std::vector<xb::FieldSpec> f;
  // The field specs are copied from the demo suite's product structure, so the test table has the
  // demo pharmacy's layout.
  for (const mksuite::FieldDef& d : mksuite::productStructure()) f.push_back({d.name, d.type, d.len, d.dec});
  return f;
}();

// One product: the fields by name, the rest empty.
std::vector<xb::Value> product(const std::map<std::string, xb::Value>& f) {
  std::vector<xb::Value> row;
  for (const xb::FieldSpec& s : kProducto) {
    auto it = f.find(s.name);
    // Fields not named in f stay nil, and names in f that are not in the structure are ignored.
    row.push_back(it == f.end() ? xb::Value::nil() : it->second);
  }
  return row;
}

class PanelTest : public ProductsTest {
 protected:
  // Business date 2025-01-15. The ini row CIERRE_MES "N" keeps the month-close warning off,
  // compared with the test that sets "...en curso". Product 1014 fills most fields, and 1021
  // carries prefix P and VL "S". The caller leaves producto selected in its "manual" order with
  // laborats open in a second area, and the tests check that all of this survives the panel.
  void SetUp() override {
    ProductsTest::SetUp();
    unsetenv("TILSEN");
    businessDate(2025, 1, 15);
    makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}},
              {{T("CIERRE_MES"), N(0), T("N")}, {T("ALFABETA_URL"), N(0), T("https://vade.example.com")}});
    makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
    makeTable("producto", kProducto,
              {product({{"CODIGO", T("   1014")}, {"CODIGO2", N(59999)}, {"CODVAR", N(7791234567890)},
                        {"CODVARX", T("cose:X3050XXXX REF:1021(0.1)")},
                        {"DESCRIPX", T(descripx("ASPIRINA FORTE", "500 MG X 20").c_str())},
                        {"PSI", T("2")}, {"PREFIJO", T("F")}, {"VL", T("3")}, {"IMPORTADO", T("S")},
                        {"MONODROGA", N(2)}, {"FAMILIA", T("3")}, {"LABORA", T("12")}, {"DEPTO", N(1)},
                        {"ULT_RANK", N(250)}, {"TAMANO", T("GRANDE")}, {"ES_UNICO", T("S")},
                        {"SECCION", T("G4")}, {"ULT_VTA", D(2025, 1, 10)}, {"COD_POT", N(1)},
                        {"POTENCIA", T("500")}, {"TIPO_UNI", N(2)}, {"UNIDADES", N(20)}, {"FORMA", N(1)},
                        {"PUNT_PED", N(4)}, {"ST_REPOS", N(2)}, {"ST_MAXI", N(30)},
                        {"PREC_VTA", N(1234.5)}, {"COSTO", N(800.25)}, {"FEC_ACTU", D(2025, 1, 2)},
                        {"TRAZA", T("S")}, {"TRAZA_F", T("N")}, {"ST_REAL", N(7)}}),
               product({{"CODIGO", T("   1021")}, {"CODIGO2", N(60000)}, {"ST_REAL", xb::Value::number(3.5, 10, 2)},
                        {"PREFIJO", T("P")}, {"PSI", T("2")}, {"VL", T("S")}})});
    makeIndex("producto", "codigo", "codigo", "producto");
    makeIndex("producto", "codigo2", "manual", "producto");
    makeTable("deptos", {{"CODEPTO", 'N', 4, 0}, {"DESDEPTO", 'C', 20, 0}}, {{N(1), T("medicamentos ")}});
    makeIndex("deptos", "str(codepto,4)", "deptos", "deptos");
    makeTable("laborats", {{"LABORA", 'N', 4, 0}, {"NOMBRE", 'C', 20, 0}}, {{N(12), T("BAGO")}});
    makeIndex("laborats", "str(labora,4)", "laborats", "laborats");
    // Lookup codes are numbered from 1 in list order, so a product's code picks the name at that
    // position: MONODROGA 2 gives "aspirina", shown as "ASPIRINA (00002)".
    lookup("mono", "mono1", "monodroga", {"MONODROGA", 'N', 5, 0}, {"MONO", 'C', 20, 0}, {"acido", "aspirina"});
    lookup("familias", "familia1", "str(familia,5)", {"FAMILIA", 'N', 5, 0}, {"NOMBRE", 'C', 20, 0},
           {"A", "B", "ANALGESICOS"});
    lookup("upotenci", "upotenc1", "cod_pot", {"COD_POT", 'N', 3, 0}, {"NOMBRE", 'C', 10, 0}, {"MG"});
    lookup("tipounid", "tipouni1", "tipo_uni", {"TIPO_UNI", 'N', 3, 0}, {"NOMBRE", 'C', 12, 0},
           {"X", "COMPRIMIDOS"});
    lookup("formas", "formas1", "forma", {"FORMA", 'N', 3, 0}, {"NOMBRE", 'C', 12, 0}, {"COMPRIMIDO"});
    makeTable("compras", {{"CODIGO", 'C', 7, 0}, {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0},
                          {"CANTIDAD", 'N', 6, 0}, {"COD_PROV", 'C', 6, 0}},
              {{T("   1014"), D(2024, 11, 3), T("10:00:00"), N(6), T("drog1")},
               {T("   1014"), D(2024, 12, 20), T("XXXXXXXX"), N(9), T("DROG2")},
               {T("   1014"), D(2024, 12, 28), T("11:00:00"), N(0), T("DROG3")}});
    makeIndex("compras", "codigo+dtos(fecha)+hora", "compras3", "compras3");
    // Branch 5 is this workstation's, so in the stock box its figure comes from the product
    // table's own ST_REAL 7 and not from CONSOLID.
    host().ID_SUC2 = 5;
    host().VDDR = 7;
    host().PERFIL2 = "";
    host().NORMAL = "W/N";
    xb::useArea("producto", {}, true);
    xb::area().setIndex({"producto"});
    xb::area().setOrder(std::string_view("manual"));  // the caller's order stays its own
    xb::useArea("laborats", {}, true);
    xb::area().setIndex({"laborats"});
    // Reselecting producto leaves laborats open too, which is why the tests expect two open areas
    // once the panel has closed.
    xb::select("producto");
    xb::console().setColor("w/n");
  }
  void lookup(const char* table, const char* bag, const char* key, xb::FieldSpec code, xb::FieldSpec name,
              const std::vector<const char*>& names) {
    std::vector<std::vector<xb::Value>> rows;
    for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({N(static_cast<double>(i + 1)), T(names[i])});
    makeTable(table, {code, name}, rows);
    makeIndex(table, key, bag, bag);
  }
  // Three branches with empty DIRECTORIO, and a CONSOLID with one row, for branch 1; branch 8 has
  // no row there and shows 0.
  void branches() {
    makeTable("sucursal", {{"ID_SUC", 'N', 2, 0}, {"NOM_CORTO", 'C', 3, 0}, {"DIRECTORIO", 'C', 40, 0}},
              {{N(1), T("nor"), T("")}, {N(5), T("CEN"), T("")}, {N(8), T("SUR"), T("")}});
    makeIndex("sucursal", "str(id_suc,2)", "sucursal", "sucursal");
    makeTable("CONSOLID", {{"CODIGO", 'C', 7, 0}, {"ID_SUC", 'N', 2, 0}, {"ST_REAL", 'N', 10, 2}},
              {{T("   1014"), N(1), N(12)}});
    makeIndex("CONSOLID", "codigo+str(id_suc,2)", "consolid", "consolid");
  }
  // One operator, number 7 as VDDR in SetUp, whose ITEMS string each test passes in; the tests
  // that press the statistics keys give 130 "X"s.
  void operators(const std::string& items) {
    makeTable("acceso2", {{"NUM", 'N', 3, 0}, {"NOMBRE", 'C', 20, 0}, {"ITEMS", 'C', 130, 0}},
              {{N(7), T("ANA"), T(items.c_str())}});
    makeIndex("acceso2", "STR(NUM,3)", "ACCESO21", "acceso21");
  }
  // Takes the last screen seen while a key was awaited with "<F2>" on row 24, the panel's key
  // line. When there is none, the expectation fails and a static empty screen is returned, so the
  // caller's checks fail instead of reading through a null pointer.
  const xb::term::Screen& panel() {
    const xb::term::Screen* s = keys->lastSeenWith(24, "<F2>");
    EXPECT_NE(s, nullptr);
    static xb::term::Screen empty;
    return s ? *s : empty;
  }
};

TEST_F(PanelTest, TextsLabelsAndLookUps) {
  const std::string before = xb::console().saveScreen();
  keys->type({27});
  SPEED_STAT(T("1014"));  // the code in any form: it is sought in its key form
  const xb::term::Screen& s = panel();
  EXPECT_EQ(s.rowText(10, 2, 18), xb::cp850("(Psicotrópico II)"));
  EXPECT_EQ(s.at(10, 2).attr, attr("gr+/r*"));
  EXPECT_EQ(s.rowText(10, 25, 50), "(Importado)Rec. Archivada)");
  EXPECT_EQ(s.rowText(11, 2, 33), "ASPIRINA FORTE 500 MG X 20      ");
  EXPECT_EQ(s.at(11, 2).attr, attr("bg+/bg"));
  EXPECT_EQ(s.rowText(11, 63, 65), "(F)");
  EXPECT_EQ(s.at(11, 63).attr, attr("g+/n"));
  EXPECT_EQ(s.rowText(12, 2, 30), "Monodroga: ASPIRINA (00002)  ");
  EXPECT_EQ(s.rowText(13, 2, 29), "Familia: ANALGESICOS (00003)");
  EXPECT_EQ(s.rowText(13, 53, 65), "Puntos:   250");
  EXPECT_EQ(s.rowText(14, 2, 26), "Laboratorio: BAGO (0012) ");
  EXPECT_EQ(s.rowText(15, 2, 59), xb::cp850("Depto:    1 - MEDICAMENTOS Tamaño: GRANDE (Es Unico) Secci"));
  // Dates show month first: ULT_VTA 2025-01-10 reads 01/10/25. The 12/28 purchase has quantity 0
  // and the 12/20 one has HORA "XXXXXXXX", so the 11/03 purchase of 6 from drog1 is shown, with
  // the provider upper-cased.
  EXPECT_EQ(s.rowText(16, 2, 52), "Ult.Vta.: 01/10/25   Ult.Cmp.: 11/03/24 a DROG1 6U ");
  EXPECT_EQ(s.rowText(17, 2, 56), "Vouchers / Coseguros: Obra Social: 30%   Particular: 50");
  EXPECT_EQ(s.rowText(18, 2, 47), "Potencia: 500 MG    Cantidad:   20 COMPRIMIDOS");
  EXPECT_EQ(s.rowText(19, 2, 19), "Forma: COMPRIMIDO ");
  EXPECT_EQ(s.rowText(20, 2, 50), "Manual: 59999 Troquel: 1014 Barras: 7791234567890");
  EXPECT_EQ(s.rowText(21, 2, 30), "Stock Eq.: 3 cajas y 5 tiras ");
  EXPECT_EQ(s.at(21, 2).attr, attr("r+/bg"));
  EXPECT_EQ(s.rowText(20, 57, 65), "PPed:   4");
  EXPECT_EQ(s.rowText(22, 57, 65), "SMax:  30");
  // PREC_VTA 1234.5 shows with two decimals, and FEC_ACTU 2025-01-02 shows month first as
  // 01/02/25.
  EXPECT_EQ(s.rowText(23, 2, 65), xb::cp850("P.Público:  1234.50 (Vig. 01/02/25)  P.Costo:   800.25 Trz:  S/N"));
  EXPECT_EQ(s.at(23, 57).attr, attr("n/g*"));
  EXPECT_EQ(s.rowText(24, 51, 63), "<F1> Alfabeta");
  EXPECT_EQ(s.at(24, 51).attr, attr("r/gr*"));
  EXPECT_EQ(s.at(24, 50).attr, attr("gr+/bg"));
  EXPECT_EQ(s.at(12, 40).attr, attr("w+/bg"));
  // No sucursal.dbf: no stock box.
  EXPECT_EQ(s.rowText(20, 68, 79), std::string(12, ' '));

  // After Esc the caller's screen is back, and its alias, order and record are unchanged.
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::area().alias(), "PRODUCTO");
  EXPECT_EQ(xb::lower(xb::area().ordName()), "manual");
  EXPECT_EQ(xb::area().get("CODIGO").str, "   1014");  // left on the product
  EXPECT_EQ(xb::workAreas().openAreas().size(), 2u);
  EXPECT_TRUE(xb::rt().set.softseek);  // as the last purchase left it
}

TEST_F(PanelTest, ClassMarkAndAProductNotInTheTable) {
  keys->type({27});
  SPEED_STAT(T("   1021"));
  const xb::term::Screen& s = panel();
  // Row 10 from column 2 to 20 is the character at column 2 repeated, so only the box line is
  // there with no list label.
  EXPECT_EQ(s.rowText(10, 2, 20), std::string(19, s.rowText(10, 2, 2)[0]));  // no label over the line
  EXPECT_EQ(s.rowText(10, 25, 37), "(Venta Libre)");
  EXPECT_EQ(s.rowText(11, 63, 65), "(P)");
  EXPECT_EQ(s.at(11, 63).attr, attr("r+/n"));
  EXPECT_EQ(s.rowText(16, 2, 40), "Ult.Vta.:   /  /     Ult.Cmp.:   /  /  ");

  keys->seen.clear();
  keys->type({27});
  // Code 4444 is in no record, yet the panel still opens, with manual 0 and empty troquel and
  // barras.
  SPEED_STAT(T("4444"));
  EXPECT_EQ(panel().rowText(20, 2, 28), "Manual: 0 Troquel:  Barras:");
}

TEST_F(PanelTest, MonthCloseWarningComesFirstEvenWithoutACode) {
  makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}},
            {{T("CIERRE_MES"), N(0), T("...en curso")}});
  makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
  // The warning must show for the empty code and "0" too, while the panel itself (its "<F2>" row)
  // opens only for "   1014", the code that exists.
  for (const char* co : {"", "0", "   1014"}) {
    keys->seen.clear();
    // 'x' is the key the warning waits for, and Esc then closes the panel when one opens.
    keys->type({'x', 27});
    SPEED_STAT(T(co));
    EXPECT_NE(keys->seenWith(12, "Cierre Menusal Inconcluso"), nullptr) << co;
    EXPECT_EQ(keys->seenWith(24, "<F2>") != nullptr, std::string(co) == "   1014") << co;
  }
}

TEST_F(PanelTest, StockBoxPerBranch) {
  branches();
  keys->type({27});
  SPEED_STAT(T("   1014"));
  const xb::term::Screen& s = panel();
  // Branch names are upper-cased ("nor" shows as NOR). NOR's 12 comes from CONSOLID, CEN's 7 from
  // the workstation's own product table, and SUR has no CONSOLID row and shows 0.
  EXPECT_EQ(s.rowText(20, 68, 79).substr(2, 8), " Stocks ");
  EXPECT_EQ(s.rowText(21, 69, 78), "NOR     12");
  EXPECT_EQ(s.rowText(22, 69, 78), "CEN      7");
  EXPECT_EQ(s.at(22, 69).attr, attr("g+/bg"));
  EXPECT_EQ(s.rowText(23, 69, 78), "SUR      0");
  EXPECT_EQ(s.at(23, 69).attr, attr("w+/bg"));
  EXPECT_EQ(s.at(21, 68).attr, attr("gr+/bg"));

  // Without CONSOLID.DBF: each branch's own product table where its DIRECTORIO points.
  std::filesystem::remove("CONSOLID.dbf");
  // Branch 1's DIRECTORIO "SUC1\PRODUCTO" is opened as suc1/producto, which holds 21. Branch 8
  // points at SUC8, where no table exists, so it shows 0.
  makeTable("sucursal", {{"ID_SUC", 'N', 2, 0}, {"NOM_CORTO", 'C', 3, 0}, {"DIRECTORIO", 'C', 40, 0}},
            {{N(1), T("NOR"), T("SUC1\\PRODUCTO")}, {N(5), T("CEN"), T("")}, {N(8), T("SUR"), T("SUC8\\PRODUCTO")}});
  makeIndex("sucursal", "str(id_suc,2)", "sucursal", "sucursal");
  std::filesystem::create_directories("suc1");
  makeTable("suc1/producto", {{"CODIGO", 'C', 7, 0}, {"ST_REAL", 'N', 10, 2}}, {{T("   1014"), N(21)}});
  makeIndex("suc1/producto", "codigo", "codigo", "suc1/producto");
  keys->seen.clear();
  keys->type({27});
  SPEED_STAT(T("   1014"));
  EXPECT_EQ(panel().rowText(21, 69, 78), "NOR     21");
  EXPECT_EQ(panel().rowText(23, 69, 78), "SUR      0");
  // Only the caller's two areas stay open, so every branch table the panel opened has been closed.
  EXPECT_EQ(xb::workAreas().openAreas().size(), 2u);
}

TEST_F(PanelTest, ConsolidHeldElsewhereLocksTheStatisticsKeys) {
  branches();
  operators(std::string(130, 'X'));
  // The child opens CONSOLID exclusively, and holdInChild returns only once it holds it, so the
  // panel always finds the table taken.
  holdInChild([] { return xb::useArea("CONSOLID", {}, /*shared=*/false, false) != 0; });
  // In the inkey codes -1, -2 and -3 are F2, F3 and F4. With CONSOLID unavailable, none of them
  // shows a screen or opens a program.
  keys->type({'x', -1, -2, -3, 27});
  SPEED_STAT(T("   1014"));
  EXPECT_NE(keys->seenWith(12, "Lo Siento, No Se Puede Abrir Consolid.dbf!"), nullptr);
  EXPECT_EQ(keys->seenWith(4, "Anual"), nullptr);
  EXPECT_EQ(keys->seenWith(1, "Multidrogas"), nullptr);
  EXPECT_TRUE(rec->opens.empty());
  EXPECT_EQ(panel().rowText(21, 69, 78), std::string(10, ' '));  // no stock box
}

TEST_F(PanelTest, KeysOpenTheirScreensAndPrograms) {
  operators(std::string(130, 'X'));
  makeTable("nuevadro", {{"MONODROGA", 'N', 5, 0}, {"NOMBRE", 'C', 20, 0}},
            {{N(1), T("CODEINA")}, {N(2), T("CAFEINA")}, {N(3), T("ACIDO")}});
  makeIndex("nuevadro", "monodroga", "nuevadro", "nuevadro");
  // Registro 59999 is CODIGO2 of product 1014, so drugs 1, 2 and 3 are linked to it and the row
  // for registro 100 is not; the list shows them sorted by name.
  makeTable("multidro", {{"REGISTRO", 'N', 6, 0}, {"MONODROGA", 'N', 5, 0}},
            {{N(59999), N(1)}, {N(59999), N(2)}, {N(100), N(2)}, {N(59999), N(3)}});
  makeIndex("multidro", "registro", "multidro", "multidro");
  makeTable("day_stat", {{"CODIGO", 'C', 7, 0}, {"FECHA", 'D', 8, 0}, {"CANTID", 'N', 6, 0}}, {});
  makeIndex("day_stat", "codigo+dtos(fecha)", "day_stat", "day_stat");
  // F2 and Esc, F3 and Esc, F1, F4, then 'p' to print and Esc to close; 28 is F1 in the inkey
  // codes.
  keys->type({-1, 27, -2, 27, 28, -3, 'p', 27});
  SPEED_STAT(T("   1014"));
  EXPECT_NE(keys->seenWith(4, "Anual"), nullptr);
  const xb::term::Screen* multi = keys->seenWith(1, "Multidrogas");
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->rowText(2, 6, 15), " 1 ACIDO  ");
  EXPECT_EQ(multi->rowText(3, 6, 15), " 2 CAFEINA");
  EXPECT_EQ(multi->rowText(4, 6, 15), " 3 CODEINA");
  // F1: the name on the clipboard and the page on the host of the setting.
  EXPECT_EQ(rec->clip, "ASPIRINA FORTE");
  ASSERT_EQ(rec->opens.size(), 2u);
  // The page is the ALFABETA_URL setting with "/vad/index-ar.jsp" appended.
  EXPECT_EQ(rec->opens[0], "https://vade.example.com/vad/index-ar.jsp");
  // F4: operator, profile ("XXX" when empty) and the code as it stands.
  EXPECT_EQ(rec->opens[1], "artmant32 7 XXX    1014");
  // P: rows 11 to 24 of the panel, 80 characters each.
  ASSERT_EQ(rec->printed.size(), 1u);
  const std::string& out = rec->printed[0];
  EXPECT_NE(out.find("ASPIRINA FORTE 500 MG X 20"), std::string::npos);
  EXPECT_NE(out.find("<F1> Alfabeta"), std::string::npos);
  EXPECT_EQ(out.find("Stocks"), std::string::npos);
  // Fourteen lines of 80 characters, the first being screen row 11.
  std::vector<std::string> lines;
  // The output is split on CRLF, and whatever follows the last CRLF is the final piece. A leading
  // line break gives the empty first piece, and rows 11 to 24 give pieces 1 to 14.
  for (std::size_t p = 0; p != std::string::npos;) {
    const std::size_t q = out.find("\r\n", p);
    lines.push_back(out.substr(p, q == std::string::npos ? q : q - p));
    p = q == std::string::npos ? q : q + 2;
  }
  ASSERT_EQ(lines.size(), 15u);  // each line goes to the next printer line
  EXPECT_EQ(lines[0], "");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 80u) << i;
  EXPECT_EQ(lines[1].substr(1, 15), " ASPIRINA FORTE");
  EXPECT_EQ(lines[14].substr(51, 13), "<F1> Alfabeta");
}

TEST_F(PanelTest, DrugDatabasePageOnlyForItsProductsAndOnlyOverHttp) {
  struct Case {
    const char* setting;
    const char* want;  // nullptr: nothing is opened
  };
  // Only http and https settings are opened, and a trailing slash in the setting is not doubled.
  // The file scheme, a query string and text with spaces and "&" open nothing.
  const Case cases[] = {{"https://vade.example.com/", "https://vade.example.com/vad/index-ar.jsp"},
                        {"http://10.0.0.9:8080", "http://10.0.0.9:8080/vad/index-ar.jsp"},
                        {"file:///etc/passwd", nullptr},
                        {"https://a.com/x?y", nullptr},
                        {"https://a.com & calc", nullptr}};
  for (const Case& c : cases) {
    makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}},
              {{T("ALFABETA_URL"), N(0), T(c.setting)}});
    makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
    rec->opens.clear();
    keys->type({28, 27});
    SPEED_STAT(T("   1014"));
    EXPECT_EQ(rec->opens.size(), c.want ? 1u : 0u) << c.setting;
    if (c.want && !rec->opens.empty()) {
      EXPECT_EQ(rec->opens[0], c.want);
    }
  }
  // Manual code 60000 is the pharmacy's own: F1 does nothing.
  rec->opens.clear();
  // Product 1021 has CODIGO2 60000; for it F1 neither opens a page nor sets the clipboard.
  rec->clipSets.clear();
  keys->type({28, 27});
  SPEED_STAT(T("   1021"));
  EXPECT_TRUE(rec->opens.empty());
  EXPECT_TRUE(rec->clipSets.empty());
}

TEST_F(PanelTest, WithoutStocksOnlyTheClosingKeysAct) {
  keys->type({-1, -2, 28, 'p', 13});
  // The third argument false is the case with no stocks; F2, F3, F1 and 'p' do nothing, and Enter
  // (13) ends the panel.
  SPEED_STAT(T("   1014"), "producto", false);
  EXPECT_EQ(keys->seenWith(4, "Anual"), nullptr);
  EXPECT_TRUE(rec->opens.empty());
  EXPECT_TRUE(rec->printed.empty());
}

TEST_F(PanelTest, LastPurchase) {
  struct Case {
    const char* what;
    std::vector<std::vector<xb::Value>> rows;
    const char* want;
  };
  // An empty date shows as "  /  /  ". A purchase counts only with a non-zero quantity and a real
  // HORA. The search must also work when the code is the last one in the index, and must not take
  // another code's line.
  const Case cases[] = {
      {"latest has no quantity",
       {{T("   1014"), D(2024, 5, 1), T("09:00:00"), N(4), T("a1")},
        {T("   1014"), D(2024, 6, 1), T("09:00:00"), N(0), T("a2")}},
       "05/01/24 a A1 4U"},
      {"only lines that do not count",
       {{T("   1014"), D(2024, 5, 1), T("XXXXXXXX"), N(4), T("a1")}}, "  /  /  "},
      {"last code of the bag",
       {{T("   1000"), D(2024, 5, 1), T("09:00:00"), N(4), T("a1")},
        {T("   1014"), D(2024, 7, 1), T("09:00:00"), N(2), T("z9")}},
       "07/01/24 a Z9 2U"},
      {"first record does not count",
       {{T("   1014"), D(2024, 5, 1), T("09:00:00"), N(0), T("a1")},
        {T("   2000"), D(2024, 7, 1), T("09:00:00"), N(2), T("z9")}},
       "  /  /  "},
      {"no line at all", {{T("   1015"), D(2024, 5, 1), T("09:00:00"), N(3), T("a1")}}, "  /  /  "},
  };
  for (const Case& c : cases) {
    makeTable("compras", {{"CODIGO", 'C', 7, 0}, {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0},
                          {"CANTIDAD", 'N', 6, 0}, {"COD_PROV", 'C', 6, 0}},
              c.rows);
    makeIndex("compras", "codigo+dtos(fecha)+hora", "compras3", "compras3");
    // The code is passed unpadded, as "1014", and the compras table is rebuilt for each case.
    EXPECT_EQ(GET_ULTCPA(T("1014")), c.want) << c.what;
  }
  EXPECT_EQ(xb::area().alias(), "PRODUCTO");
}

TEST_F(PanelTest, ListLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", ""}, {"2", "(Psicotrópico II)"}, {"3", "(Psicotrópico III)"}, {"4", "(Psicotrópico IV)"},
      {"6", "(Estupefaciente I)"}, {"7", "(Estupefaciente II)"}, {"8", "(Estupefaciente III)"},
      {"9", "(Succinilcolina)"}, {"A", "(Venta Vigilada)"}, {"S", "(Psicotrópico)"}, {"5", ""}, {" ", ""}};
  for (const auto& [psi, label] : cases) {
    // The product area is opened shared in SetUp, so each put is made under a record lock.
    xb::area().rlock();
    xb::area().put("PSI", T(psi));
    xb::area().unlock();
    // "0", "5" and " " have no label. Each label is compared in the console's cp850 form.
    EXPECT_EQ(GET_LISTA4(), xb::cp850(label)) << psi;
  }
}

TEST_F(PanelTest, MultiDrugListInTwoColumnsAndAtMost51) {
  std::vector<std::vector<xb::Value>> drugs, links;
  for (int i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DROGA %02d", i);
    drugs.push_back({N(i), T(name)});
    // Links name drugs 60 down to 1 in record order, so the sort by name can be seen: of the first
    // 51 links (drugs 60 to 10), DROGA 10 comes first.
    links.push_back({N(59999), N(61 - i)});
  }
  makeTable("nuevadro", {{"MONODROGA", 'N', 5, 0}, {"NOMBRE", 'C', 20, 0}}, drugs);
  makeIndex("nuevadro", "monodroga", "nuevadro", "nuevadro");
  makeTable("multidro", {{"REGISTRO", 'N', 6, 0}, {"MONODROGA", 'N', 5, 0}}, links);
  makeIndex("multidro", "registro", "multidro", "multidro");
  // GET_MULTI is called directly here, so the product record and AREA_P are set by hand first.
  xb::area().setOrder(std::string_view("codigo"));
  xb::area().seek(T("   1014"));
  xb::memvars().assign("AREA_P", T("producto"));
  keys->type({27});
  GET_MULTI();
  const xb::term::Screen* s = keys->seenWith(1, "Multidrogas");
  ASSERT_NE(s, nullptr);
  // The first 51 links (drugs 60 down to 10), sorted: 10..31 in the first column.
  EXPECT_EQ(s->rowText(2, 6, 16), " 1 DROGA 10");
  EXPECT_EQ(s->rowText(23, 6, 16), "22 DROGA 31");
  EXPECT_EQ(s->rowText(2, 46, 56), "23 DROGA 32");
  EXPECT_EQ(s->rowText(24, 46, 56), "45 DROGA 54");
  EXPECT_EQ(s->at(1, 32).attr, attr("gr+/b"));
}

}  // namespace
}  // namespace tolvo::test
