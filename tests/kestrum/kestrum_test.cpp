// The five Kestrum files of a period, written from trova_1, trova_6 and trova_6o as the
// sales step leaves them, with codes translated through trova__x; and the run-ending path
// when a code has no translation.
#include <fstream>
#include <string>

#include "pel2tro2/kestrum/get_eq.h"
#include "pel2tro2/steps.h"
#include "tests/export_workdir/workdir.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/date.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace workdirtest {
namespace {

// The fields of trova_1 and trova_6 the Kestrum files read; the others stay blank.
Row sale(const char* compte, int numero, double neto, double grav, double iva, double per,
         double fa, double fiscal, double pto, const char* razon = "", const char* cuit = "",
         const char* cuenta = "") {
  return byName(interfaceFields("trova_1"),
                {{"ID_SUC", N(7)}, {"COMPTE", T(compte)}, {"NUMERO", N(numero)},
                 {"FECHA", D(2024, 1, 31)}, {"NETO", N(neto)}, {"GRAVADO", N(grav)},
                 {"IVA", N(iva)}, {"PER_IBR", N(per)}, {"FA", N(fa)}, {"NU_FISCAL", N(fiscal)},
                 {"PTO_VTA", N(pto)}, {"RAZON", T(razon)}, {"CUIT", T(cuit)},
                 {"CUENTA", T(cuenta)}});
}

Row pay(const char* compte, int numero, const char* tipo, const char* desc, double imp,
        const char* lot = "", const char* cup = "", const char* obs = "") {
  return byName(interfaceFields("trova_6"),
                {{"COMPTE", T(compte)}, {"NUMERO", N(numero)}, {"TIPOPAGO", T(tipo)},
                 {"DESC_PAGO", T(desc)}, {"IMP_PAGO", N(imp)}, {"TAR_LOT1", T(lot)},
                 {"TAR_CUP1", T(cup)}, {"OBS", T(obs)}});
}

Row eq(const char* tipo, const char* pelago, const char* kestrum) {
  return byName(interfaceFields("trova__x"), {{"ID_TIPO", T(tipo)}, {"ID_PELAGO", T(pelago)},
                                              {"DESCRIP", T("DESCRIPCION")}, {"DESC_TIPO", T("")},
                                              {"ID_KESTRUM", T(kestrum)}});
}

class Kestrum : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    makeInterfaceTables(*this);
    run.FE1 = xb::julianFromYmd(2024, 1, 31);
    run.FE2 = run.FE1;
    run.SUSU = 7;
    run.CODIGO_FAR = "07";
    run.HAY_KSTR = true;
  }

  void period() {
    makeTable("trova_1", interfaceFields("trova_1"),
              {sale("TK", 1, 100, 82.64, 17.36, 0, 0, 501, 1),
               sale("TK", 2, 50, 41.32, 8.68, 0, 0, 502, 1, "", "", "C00001"),
               sale("TK", 3, 121, 100, 21, 1.5, 901, 503, 1, "FARMACIA DEL CENTRO SA", "30-12345678-9"),
               sale("N1", 4, 30, 24.79, 5.21, 0, 0, 77, 3),
               sale("TK", 5, 10, 8.26, 1.74, 0, 0, 0, 1),
               sale("TK", 6, 0.004, 0, 0, 0, 0, 310, 3),
               sale("TK", 7, 0.004, 0, 0, 0, 0, 311, 3),
               sale("TK", 8, 0.004, 0, 0, 0, 0, 312, 3),
               sale("N2", 9, 60, 49.59, 10.41, 0, 55, 900, 2, "CLINICA NORTE", "30-70000000-1"),
               sale("AZ", 1, 5, 4.13, 0.87, 0, 0, 0, 1),
               sale("N1", 10, 12, 9.92, 2.08, 0, 0, 0, 1),
               sale("TK", 11, 20, 16.53, 3.47, 0.2, 0, 200, 2, "", "", "C00002")});
    // Totals in payment-code order, as the sales step leaves them.
    makeTable("trova_6", interfaceFields("trova_6"),
              {pay("TK", 1, "O", "0012", 80, "", "", "   2 OSDE 310"), pay("TK", 2, "C", "CC", 70),
               pay("TK", 6, "H", "CHEQ", 40), pay("TK", 1, "E", "EFVO", 100),
               pay("TK", 5, "T", "MAST", 25), pay("TK", 3, "T", "VISA", 91)});
    makeTable("trova_6o", interfaceFields("trova_6"),
              {pay("TK", 1, "E", "EFVO", 100), pay("TK", 2, "C", "CC", 50),
               pay("TK", 3, "T", "VISA", 121, "000123", "00004567"),
               pay("N1", 4, "T", "VISA", -30, "000124", "00004568"),
               pay("TK", 11, "C", "CC", 20), pay("TK", 5, "T", "MAST", 25, "000900", "00000077"),
               pay("TK", 6, "H", "CHEQ", 40), pay("TK", 1, "O", "0012", 80, "", "", "   2 OSDE 310")});
    makeTable("trova__x", interfaceFields("trova__x"),
              {eq("O", "0012", "OS.OSDE"), eq("E", "CC", "CC.GENERICA"), eq("T", "VISA", "TJ.VISA"),
               eq("T", "MAST", "TJ.MASTER"), eq("C", "EFVO", "CAJA.PESOS"), eq("H", "CHEQ", "VAL.CHEQUES"),
               eq("U", "C00001", "CLI.00001"), eq("U", "C00002", "CLI.00002")});
  }

  void all() {
    pel2tro2::GEN_RENDI_CA_TR(run);
    pel2tro2::GEN_RENDI_DE_TR(run);
    pel2tro2::VALRE_IN_TR(run);
    pel2tro2::TARJE_IN_TR(run);
    pel2tro2::CTACT_IN_TR(run);
  }

  std::string screenText() {
    std::string s;
    const std::string cells = xb::console().screenStr(0, 0);
    for (std::size_t i = 0; i < cells.size(); i += 2) s += cells[i];
    return s;
  }

  bool anyAreaOpen() {
    for (int i = 1; i <= 8; ++i)
      if (xb::area(i).used()) return true;
    return false;
  }

  pel2tro2::Run run;
};

constexpr const char* kFiles[] = {"rendi_ca_tr07_20240131.txt", "rendi_de_tr07_20240131.txt",
                                  "valre_in_tr07_20240131.txt", "tarje_in_tr07_20240131.txt",
                                  "ctact_in_tr07_20240131.txt"};

// Checked by hand once: the header nets the N1 notes, the detail summarises fiscal tickets
// per point of sale (0.004 tickets add nothing), invoice-A and fiscal N1 documents get
// their own lines, card and account lines point at their totals' record numbers.
TEST_F(Kestrum, FiveFilesOfAPeriod) {
  period();
  all();
  for (const char* f : kFiles) expectGolden("kestrum", f, read(f));
  EXPECT_FALSE(anyAreaOpen());
  // Bags left behind: the detail file's conditional order and the last equivalence order.
  EXPECT_TRUE(exists("trova_1w.cdx"));
  const int n = xb::useArea("trova__x", "EQ", true);
  xb::area(n).setIndex({"trova__x"});
  EXPECT_EQ(xb::lower(xb::area(n).ordKey()), "id_tipo+id_pelago");
}

TEST_F(Kestrum, EmptyPeriodGivesZeroLinesAndFin) {
  makeTable("trova_6o", interfaceFields("trova_6"), {});
  makeTable("trova__x", interfaceFields("trova__x"), {});
  all();
  EXPECT_EQ(read(kFiles[0]),
            "1|  /  /    |07|            0.00|            0.00|            0.00|            0.00|"
            "            0.00\r\nFIN\r\n");
  EXPECT_EQ(read(kFiles[1]),
            "1|Z|B|0000|       0|       0|CONSUMIDOR FINAL              |00000000000|CF|"
            "            0.00|            0.00|            0.00|            0.00|            0.00"
            "\r\nFIN\r\n");
  for (int i = 2; i < 5; ++i) EXPECT_EQ(read(kFiles[i]), "FIN\r\n") << kFiles[i];
}

// In a run of purchases only, the payment detail on disk is an earlier period's.
TEST_F(Kestrum, PurchasesOnlyWritesNoEarlierPayments) {
  period();
  makeTable("trova_1", interfaceFields("trova_1"), {});
  makeTable("trova_6", interfaceFields("trova_6"), {});
  run.SOLOCMP = "S";
  all();
  EXPECT_EQ(read(kFiles[3]), "FIN\r\n");
  EXPECT_EQ(read(kFiles[4]), "FIN\r\n");
}

struct StopCase {
  const char* name;
  const char* tipo;    // the row changed: kind and code of the suite
  const char* pelago;
  const char* newTipo;
  const char* newPelago;
  const char* newCode;
  int stopsAt;         // index in kFiles of the file that is not written
  const char* boxLine; // the second line of the box
};

class KestrumStop : public Kestrum, public ::testing::WithParamInterface<StopCase> {};

// The run ends inside the translation: box, notice, every table closed, the file being built
// not written, the earlier files left in place.
TEST_P(KestrumStop, EndsTheRunAndKeepsEarlierFiles) {
  const StopCase& c = GetParam();
  period();
  const int n = xb::useArea("trova__x", "EQ_EDIT", false);
  for (xb::area(n).goTop(); !xb::area(n).eof(); xb::area(n).skip()) {
    if (xb::rtrim(xb::area(n).get("ID_TIPO").str) != c.tipo ||
        xb::rtrim(xb::area(n).get("ID_PELAGO").str) != c.pelago)
      continue;
    xb::area(n).put("ID_TIPO", xb::Value::text(c.newTipo));
    xb::area(n).put("ID_PELAGO", xb::Value::text(c.newPelago));
    xb::area(n).put("ID_KESTRUM", xb::Value::text(c.newCode));
  }
  xb::area(n).close();
  std::string seen;
  screen->onIdle = [&]() -> std::optional<int> {
    seen = screenText();
    return 13;
  };

  bool ended = false;
  try {
    all();
  } catch (const tolvo::plat::ProgramEnd& e) {
    ended = true;
    EXPECT_EQ(e.code, 1);
  }
  ASSERT_TRUE(ended);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(exists(kFiles[i]), i < c.stopsAt) << kFiles[i];
  EXPECT_FALSE(anyAreaOpen());
  EXPECT_NE(seen.find("Problema de Equivalencias"), std::string::npos) << seen;
  EXPECT_NE(seen.find(c.boxLine), std::string::npos) << seen;
  EXPECT_NE(seen.find("Presione Una Tecla Para Salir!!!"), std::string::npos);
  EXPECT_EQ(screenText().find("Problema"), std::string::npos) << "screen cleared after the key";
  EXPECT_NE(screen->console.find(xb::cp850("No se genera inforamación!!!")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KestrumStop,
    ::testing::Values(
        StopCase{"ChequeWithoutRow", "H", "CHEQ", "H", "ZZZZ", "VAL.CHEQUES", 2, "No Existe"},
        StopCase{"InsurerWithoutCode", "O", "0012", "O", "0012", "", 2, "0012 No Tiene equivalente"},
        StopCase{"CodeWithStar", "T", "VISA", "T", "VISA", "TJ*VISA", 2, "VISA No Tiene equivalente"},
        // Found by its code alone for the values received, not as a card for the coupons.
        StopCase{"CardKindMissing", "T", "VISA", "X", "VISA", "TJ.VISA", 3, "TVISA  No Existe"},
        // The account's form is looked up before the customer's account.
        StopCase{"AccountFormMissing", "E", "CC", "X", "CC", "CC.GENERICA", 4, "ECC    No Existe"},
        StopCase{"CustomerAccountMissing", "U", "C00002", "X", "C00002", "CLI", 4, "UC00002  No Existe"}),
    [](const auto& info) { return std::string(info.param.name); });

// The box's words, seen on the screen while it waits.
TEST_F(Kestrum, BoxNamesTheCodeAndTheNote) {
  period();
  makeTable("trova__x", interfaceFields("trova__x"), {eq("O", "0012", "OS.OSDE")});
  std::string seen;
  screen->onIdle = [&]() -> std::optional<int> {
    seen = screenText();
    return 13;
  };
  const int n = xb::useArea("trova__x", {}, true);
  xb::area(n).indexOn("id_pelago", "", "trova__x");
  EXPECT_EQ(pel2tro2::GET_EQ("0012", "x"), "OS.OSDE        ");
  EXPECT_THROW(pel2tro2::GET_EQ("CHEQ", "   3 CHEQUES"), tolvo::plat::ProgramEnd);
  EXPECT_NE(seen.find("Problema de Equivalencias"), std::string::npos);
  EXPECT_NE(seen.find("CHEQ    3 CHEQUES No Existe"), std::string::npos);
  EXPECT_NE(seen.find("Presione Una Tecla Para Salir!!!"), std::string::npos);
}

}  // namespace
}  // namespace workdirtest

namespace workdirtest {
namespace {

// File names ignore letter case in the suite: a file renamed in capitals is the one replaced.
TEST_F(Kestrum, ReplacesTheFileWhateverItsLetterCase) {
  period();
  {
    std::ofstream old("RENDI_CA_TR07_20240131.TXT", std::ios::binary);
    old << "old";
  }
  pel2tro2::GEN_RENDI_CA_TR(run);
  EXPECT_FALSE(exists("rendi_ca_tr07_20240131.txt"));
  EXPECT_EQ(read("RENDI_CA_TR07_20240131.TXT").substr(0, 13), "1|31/01/2024|");
}

}  // namespace
}  // namespace workdirtest
