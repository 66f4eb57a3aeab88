// The equivalence-table program: the fill adds only the codes the table lacks (by key
// prefix) and sets the type texts; the browse writes the codes typed in.
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/export_workdir/workdir.h"
#include "trova__x/trova.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace workdirtest {
namespace {

Row eq(const char* tipo, const char* pelago, const char* descrip, const char* descTipo,
       const char* kestrum) {
  return {T(tipo), T(pelago), T(descrip), T(descTipo), T(kestrum)};
}

class Trova : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    makeTable("entidad", {{"ID", 'N', 4}, {"NOMBRE", 'C', 30}},
              {{N(12), T("OSDE NUEVO NOMBRE")}, {N(7), T("IOMA")}, {N(63), T("OSECAC")}});
    makeTable("cta_enc", {{"CUENTA", 'C', 6}, {"NOMBRE", 'C', 30}},
              {{T("C00001"), T("GOMEZ JUAN")}, {T(" C002 "), T("PEREZ ANA")}});
    makeTable("fpago", {{"TIPOF", 'C', 1}, {"FPAGO", 'C', 4}, {"DESCF", 'C', 20}},
              {{T("C"), T("EFVO"), T("EFECTIVO")}, {T("E"), T("CC"), T("CUENTA CORRIENTE")},
               {T("H"), T("CHEQ"), T("CHEQUE")}, {T("T"), T("VISA"), T("VISA")},
               {T("T"), T("VI"), T("VISA VIEJA")}, {T("T"), T("MAST"), T("MASTERCARD")},
               {T("Z"), T("CCX"), T("CTA. ESPECIAL")}, {T("P"), T("PUNT"), T("PUNTOS")}});
    // What an earlier fill and the accountant left: insurer 12 with its code, a card, an
    // account whose code the suite's account is the start of, and a row of the user's own.
    makeTable("trova__x", interfaceFields("trova__x"),
              {eq("O", "0012", "OSDE", "", "OS.OSDE"), eq("T", "VISA", "VISA", "TARJETA", "TJ.VISA"),
               eq("U", "C000011", "CUENTA VIEJA", "", "CLI.11"),
               eq("X", "ABC", "FILA PROPIA", "MI TEXTO", "OTRO")});
    // The export left its own order in the bag; the program must not use it.
    makeBag("trova__x", "trova__x", {{"trova__x", "id_pelago"}});
  }

  // Every row in record order: kind|code|name|type text|Kestrum code, trailing blanks cut.
  std::vector<std::string> dump() {
    std::vector<std::string> rows;
    const int n = xb::useArea("trova__x", "DUMP", true);
    for (xb::area(n).goTop(); !xb::area(n).eof(); xb::area(n).skip()) {
      std::string r;
      for (int f = 1; f <= 5; ++f) r += xb::rtrim(xb::area(n).get(f).str) + (f < 5 ? "|" : "");
      rows.push_back(r);
    }
    xb::area(n).close();
    return rows;
  }
};

TEST_F(Trova, FillAddsMissingCodesAndSetsTypeTexts) {
  EXPECT_EQ(trova::MAIN(std::nullopt), 0);
  xb::closeAll();
  const std::vector<std::string> expected = {
      "O|0012|OSDE|OBRA SOCIAL|OS.OSDE",
      "T|VISA|VISA|TARJETA|TJ.VISA",
      "U|C000011|CUENTA VIEJA|CUENTA CORRIENTE|CLI.11",
      "X|ABC|FILA PROPIA|MI TEXTO|OTRO",
      "O|0007|IOMA|OBRA SOCIAL|",
      "O|0063|OSECAC|OBRA SOCIAL|",
      "U| C002|PEREZ ANA|CUENTA CORRIENTE|",
      "C|EFVO|EFECTIVO|EFECTIVO|",
      "E|CC|CUENTA CORRIENTE|CTA. CTE. (Generica)|",
      "T|MAST|MASTERCARD|TARJETA|",
      "Z|CCX|CTA. ESPECIAL||",
  };
  EXPECT_EQ(dump(), expected);
  // The bag now holds the program's order only.
  const int n = xb::useArea("trova__x", "EQ", true);
  xb::area(n).setIndex({"trova__x"});
  EXPECT_EQ(xb::area(n).ordCount(), 1);
  EXPECT_EQ(xb::lower(xb::area(n).ordKey()), "id_tipo+id_pelago");
}

TEST_F(Trova, SecondFillChangesNothing) {
  trova::MAIN(std::nullopt);
  xb::closeAll();
  const auto first = dump();
  trova::MAIN(std::nullopt);
  xb::closeAll();
  EXPECT_EQ(dump(), first);
}

// An account code stored with leading blanks finds its own row at the next fill.
TEST_F(Trova, AccountWithLeadingBlanksIsAddedOnce) {
  trova::MAIN(std::nullopt);
  xb::closeAll();
  trova::MAIN(std::nullopt);
  xb::closeAll();
  int rows = 0;
  for (const auto& r : dump()) rows += r.rfind("U| C002|", 0) == 0;
  EXPECT_EQ(rows, 1);
}

// A row the user marked as deleted through the browse still counts as present.
TEST_F(Trova, DeletedRowsStillCount) {
  const int n = xb::useArea("trova__x", "DEL", false);
  xb::area(n).goTo(2);
  xb::area(n).deleteRecord();
  xb::area(n).close();
  trova::MAIN(std::nullopt);
  xb::closeAll();
  EXPECT_EQ(dump().size(), 11u);
}

TEST_F(Trova, MissingSuiteTableEndsWithItsName) {
  std::filesystem::remove("cta_enc.dbf");
  try {
    trova::MAIN(std::nullopt);
    FAIL() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_NE(xb::lower(e.fileName).find("cta_enc"), std::string::npos) << e.reportLine();
  }
  xb::closeAll();
  // The insurers added before the failure stay.
  EXPECT_EQ(dump().size(), 6u);
}

TEST_F(Trova, BrowseWritesTheTypedCode) {
  constexpr int kRight = 4, kEnter = 13, kEsc = 27;
  screen->type({kRight, kRight, kRight, kRight});
  screen->typeText("K.77");
  screen->type({kEnter, kEsc});
  EXPECT_EQ(trova::MAIN(std::string("x")), 0);
  xb::closeAll();
  // The first row in the order id_tipo+id_pelago is insurer 12's; the browse overwrites
  // from the first position and keeps the rest of the old code.
  EXPECT_EQ(dump().front(), "O|0012|OSDE||K.77SDE");
  EXPECT_EQ(xb::console().screenStr(12, 0, 80).find_first_not_of(" \x07"), std::string::npos);
}

}  // namespace
}  // namespace workdirtest

namespace workdirtest {
namespace {

// The program as the accountant starts it: quiet fill, and the standard error report with a
// failing status when its table is missing.
TEST(TrovaProgram, FillsQuietlyAndReportsAMissingTable) {
  char tmpl[] = "/tmp/trova_prog_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const std::string mk = std::string(MKSUITE_EXE) + " " + dir.string() + " --seed 2 > /dev/null";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  const std::string run = "cd " + dir.string() + " && " + TROVA_EXE + " < /dev/null > out.txt 2> err.txt";
  EXPECT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(WorkDir::read((dir / "out.txt").string()), "");
  EXPECT_GT(std::filesystem::file_size(dir / "trova__x.dbf"), 1000u);

  std::filesystem::remove(dir / "trova__x.dbf");
  EXPECT_NE(std::system(run.c_str()), 0);
  EXPECT_NE(WorkDir::read((dir / "err.txt").string()).find("trova__x"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace workdirtest
