// Rules of the sales walk: which documents go out, how payment entries are read, the
// ticket number offset, and the item rules (strips, N3, NA, invoices, rounding records).
#include <string>

#include "pel2tro2/steps.h"
#include "tests/export/fixture.h"
#include "xbase/core/numeric.h"

namespace exporttest {
namespace {

// Drops trailing blanks only, since character fields come back padded to their width; leading
// blanks stay, so codes such as "   1007" are compared untrimmed further down.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// A card entry of the payment breakdown: letter T, the card code, the amount in 12 places with 2
// decimals, two spaces, then the surcharge rate in 5 places with 2 decimals, all inside braces.
std::string tarjeta(const char* codigo, double importe, double tasa) {
  return std::string("{T ") + codigo + " " + xb::strNumber(importe, 12, 2) + "  " + xb::strNumber(tasa, 5, 2) + "}";
}
// An account entry: letter E, then the account and its sub-account in 8 places with no separator
// between them, so the reader must split them by position.
std::string cuenta(const std::string& cta, double sub, double importe) {
  return "{E " + cta + xb::strNumber(sub, 8, 0) + " " + xb::strNumber(importe, 10, 2) + "}";
}
// An entry made of one letter and an amount in 10 places with 2 decimals, used for cash, cheque
// and unknown letters.
std::string simple(char letra, double importe) {
  return std::string("{") + letra + " " + xb::strNumber(importe, 10, 2) + "}";
}

// One document's payment input (type, payments flag, whether a pagos record exists, its breakdown
// and authorisation) and the trova_1 fields expected from it.
struct PagoCase {
  const char* name;
  std::string compte;
  std::string haypagos;
  bool conPagos;
  std::string desglose;
  std::string autoriz;
  // expected payments 1..3: type, code, amount; surcharge; account
  std::string tipo[3], desc[3];
  double imp[3];
  double recTar;
  std::string cuenta;
  double subcta;
};

class SalesRules : public ExportDir {};

// Each case becomes document i+1 worth 100; trova_1 rows are compared by index, so the walk must
// keep this document order.
TEST_F(SalesRules, PaymentEntriesAreReadByLetterAndPosition) {
  master();
  // The account case uses the first two accounts of the master data.
  ASSERT_GE(ctx_.accounts.size(), 2u);
  const std::string c1 = ctx_.accounts[0].cuenta, c2 = ctx_.accounts[1].cuenta;
  // Worked values: two cards add 21 + 10 = 31 of surcharge; when no breakdown is read (N2, flag
  // "N", or no pagos record) the document falls back to one cash payment of its full 100.
  const std::vector<PagoCase> cases = {
      {"card with 21% surcharge", "TK", "S", true, tarjeta("VISA", 121, 21), "12",
       {"T", "", ""}, {"VISA", "", ""}, {121, 0, 0}, 21, "", 0},
      {"two cards add their surcharges", "TK", "S", true, tarjeta("VISA", 121, 21) + tarjeta("MAST", 110, 10), "1231",
       {"T", "T", ""}, {"VISA", "MAST", ""}, {121, 110, 0}, 31, "", 0},
      {"two accounts: the second names the account", "TK", "S", true, cuenta(c1, 1, 30) + cuenta(c2, 2, 70), "",
       {"C", "C", ""}, {"CC", "CC", ""}, {30, 70, 0}, 0, c2, 2},
      {"unknown letter keeps the defaults of its payment", "TK", "S", true, simple('C', 50) + simple('X', 20), "",
       {"E", "X", ""}, {"EFVO", "", ""}, {50, 0, 0}, 0, "", 0},
      {"three entries with a cheque", "N1", "S", true, simple('C', 10) + simple('H', 40) + simple('C', 50), "",
       {"E", "H", "E"}, {"EFVO", "CHEQ", "EFVO"}, {10, 40, 50}, 0, "", 0},
      {"N2 is never parsed", "N2", "S", true, tarjeta("VISA", 121, 21), "",
       {"E", "", ""}, {"EFVO", "", ""}, {100, 0, 0}, 0, "", 0},
      {"no payments flag", "TK", "N", true, tarjeta("VISA", 121, 21), "",
       {"E", "", ""}, {"EFVO", "", ""}, {100, 0, 0}, 0, "", 0},
      {"flag without a breakdown record", "TK", "S", false, "", "",
       {"", "", ""}, {"EFVO", "", ""}, {100, 0, 0}, 0, "", 0},
  };
  std::vector<Doc> docs;
  std::vector<Pago> pagos;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Doc d;
    d.compte = cases[i].compte;
    d.numero = static_cast<double>(i + 1);
    d.nominal = d.efecti = 100;
    d.haypagos = cases[i].haypagos;
    docs.push_back(d);
    if (cases[i].conPagos) {
      Pago p;
      p.compte = d.compte;
      p.numero = d.numero;
      p.desglose = cases[i].desglose;
      p.autoriz = cases[i].autoriz;
      // Every pagos record carries lot 77, so TAR_LOT1 shows whether the card fields were taken
      // from pagos at all.
      p.lote[0] = "77";
      pagos.push_back(p);
    }
  }
  sales(docs, {}, pagos);
  auto r = run();
  pel2tro2::VENTAS(r);
  const auto t1 = rows("trova_1");
  ASSERT_EQ(t1.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto& rec = t1[i];
    SCOPED_TRACE(c.name);
    // The first payment's fields have no suffix; the second and third end in 2 and 3.
    const char* sfx[3] = {"", "2", "3"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(trim(rec.at(std::string("TIPOPAGO") + sfx[k]).str), c.tipo[k]) << "payment " << k + 1;
      EXPECT_EQ(trim(rec.at(std::string("DESC_PAGO") + sfx[k]).str), c.desc[k]) << "payment " << k + 1;
      EXPECT_DOUBLE_EQ(rec.at(std::string("IMP_PAGO") + sfx[k]).num, c.imp[k]) << "payment " << k + 1;
    }
    // Compared within 0.001 because the surcharge is a sum of decimal rates.
    EXPECT_NEAR(rec.at("REC_TAR").num, c.recTar, 0.001);
    EXPECT_EQ(trim(rec.at("CUENTA").str), c.cuenta);
    EXPECT_EQ(rec.at("SUBCTA").num, c.subcta);
    // ID_CTA_MAD is checked only where an account is expected; it must be the id of the second
    // account, the one the last entry names.
    if (!c.cuenta.empty()) {
      EXPECT_EQ(rec.at("ID_CTA_MAD").num, ctx_.accounts[1].id);
    }
    // The card fields come from pagos for every document that has one.
    EXPECT_EQ(trim(rec.at("TAR_LOT1").str), c.conPagos ? "77" : "");
  }
  // Card point 1, closure 2. The terminal is looked up by the point digit alone: the first
  // lot closure of point 1 in record order.
  EXPECT_EQ(t1[0].at("TAR_POS1").num, 1);
  EXPECT_EQ(t1[0].at("TAR_CIE1").num, 2);
  EXPECT_EQ(t1[0].at("TAR_TER1").num, 45000101);
  EXPECT_EQ(t1[1].at("TAR_TER2").num, 45000301);
  EXPECT_EQ(t1[2].at("TAR_TER1").num, 0);  // a blank digit matches no closure
}

TEST_F(SalesRules, DocumentSelectionByTypeAndPointOfSale) {
  master();
  // Documents are numbered 1 to 9 in list order, so the expected lists below name them by
  // position.
  struct Sel { std::string compte; double pto; };
  const std::vector<Sel> docs = {{"TK", 1}, {"TK", 3}, {"TK", 7}, {"TK", 30}, {"TK", 0},
                                 {"EE", 1}, {"SE", 2}, {"PR", 1}, {"N2", 2}};
  std::vector<Doc> d;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    Doc x;
    x.compte = docs[i].compte;
    x.pto = docs[i].pto;
    x.numero = static_cast<double>(i + 1);
    d.push_back(x);
  }
  sales(d, {});
  struct Case { const char* variant; const char* pvex; std::vector<double> numeros; };
  // Without a variant, point 0 (document 5) and type PR (document 8) are left out; the exclusion
  // list is matched against the two-digit point, so "3" excludes nothing while "03_07" drops
  // documents 2 and 3; ZORAFE also drops EE and SE.
  const std::vector<Case> cases = {
      {"", "", {1, 2, 3, 4, 6, 7, 9}},
      {"", "03_07", {1, 4, 6, 7, 9}},
      {"", "3", {1, 2, 3, 4, 6, 7, 9}},
      {"", "0307", {1, 6, 7, 9}},  // 30 occurs in 0307 too
      {"ZORAFE", "", {9, 1, 2, 3, 4}},  // left sorted by date, type and number
  };
  // Each case starts from a fresh run state and VENTAS rewrites trova_1, so the rows read hold
  // only this case's documents.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " pvex=" + c.pvex);
    auto r = run();
    r.QUE_ES = c.variant;
    r.TROVA_PVEX = c.pvex;
    pel2tro2::VENTAS(r);
    std::vector<double> got;
    for (const auto& rec : rows("trova_1")) got.push_back(rec.at("NUMERO").num);
    EXPECT_EQ(got, c.numeros);
  }
}

// Ticket 11, dated before FEC_MI, comes out as 2000011; ticket 12 as 3000012; the N1 document
// keeps its plain 13.
TEST_F(SalesRules, TicketNumbersCarryTheMillionOfTheirDate) {
  master();
  std::vector<Doc> d(3);
  d[0].numero = 11; d[0].fecha = yesterday_ - 1;
  d[1].numero = 12;
  d[2].compte = "N1"; d[2].numero = 13;
  sales(d, {});
  auto r = run();
  // The period is moved back a day so that the earlier-dated ticket still falls inside it.
  r.FE1 = yesterday_ - 1;
  r.FEC_MI = yesterday_;
  pel2tro2::VENTAS(r);
  const auto t1 = rows("trova_1");
  ASSERT_EQ(t1.size(), 3u);
  EXPECT_EQ(t1[0].at("NUMEROX").num, 2000011);
  EXPECT_EQ(t1[1].at("NUMEROX").num, 3000012);
  EXPECT_EQ(t1[2].at("NUMEROX").num, 13);
}

TEST_F(SalesRules, ItemRulesInTheZorafeVariant) {
  master();
  // N2 with a "(N3)" second item; N1 with invoice A of a customer; a ticket of customer 0
  // with invoice A; items that miss the total by 0.01 and by 0.009 (no record).
  std::vector<Doc> d(4);
  d[0].compte = "N2"; d[0].numero = 1; d[0].nominal = d[0].efecti = 30;
  d[1].compte = "N1"; d[1].numero = 2; d[1].nominal = d[1].efecti = 10; d[1].cliente = 1;
  d[1].comptex = "FA"; d[1].nuFiscal = 0; d[1].nfac = 4321;
  d[2].compte = "TK"; d[2].numero = 3; d[2].nominal = 10.01; d[2].efecti = 10.01; d[2].comptex = "FA";
  d[2].nuFiscal = 777;
  d[3].compte = "TK"; d[3].numero = 4; d[3].nominal = 10; d[3].efecti = 10;
  std::vector<Item> it(5);
  it[0].compte = "N2"; it[0].numero = 1; it[0].precU = it[0].neto = 10;
  it[1].compte = "N2"; it[1].numero = 1; it[1].precU = it[1].neto = 20; it[1].descrip = "(N3) JARABE";
  it[2].compte = "N1"; it[2].numero = 2; it[2].precU = it[2].neto = 10;
  it[3].compte = "TK"; it[3].numero = 3; it[3].precU = it[3].neto = 10;
  it[4].compte = "TK"; it[4].numero = 4; it[4].precU = it[4].neto = 10;
  sales(d, it);
  // ZORAFE is the variant that splits "(N3)" items, renames N1 items to NA and adds rounding
  // records.
  auto r = run();
  r.QUE_ES = "ZORAFE";
  pel2tro2::VENTAS(r);

  std::vector<std::string> t1c;
  for (const auto& rec : rows("trova_1")) t1c.push_back(rec.at("COMPTE").str);
  // Sorted by date, type and number after the N1 compaction; the N1 has FA so no "NV".
  EXPECT_EQ(t1c, (std::vector<std::string>{"N1", "N3", "TK", "TK"}));
  // t1[1] is the N3 document split from the N2, t1[0] the compacted N1.
  const auto t1 = rows("trova_1");
  EXPECT_EQ(t1[1].at("PTO_VTA").num, 9);  // N3 goes to point K2
  EXPECT_EQ(t1[0].at("FA").num, 4321);    // no fiscal number: the invoice number
  EXPECT_EQ(t1[2].at("FA").num, 0);       // customer 0: the document carries no invoice

  const auto t2 = rows("trova_2");
  struct Exp { std::string compte; double numero; double pto; double fa; double pu; std::string codigo; };
  // Document 3's item totals 10 against a document of 10.01, so a rounding record of 0.01 follows
  // it with code "      0"; document 4's item matches its total and gets none.
  const std::vector<Exp> exp = {
      {"N2", 1, 9, 0, 10, "   1007"}, {"N3", 1, 9, 0, 20, "   1007"},
      {"NA", 2, 1, 4321, 10, "   1007"},
      {"TK", 3, 1, 777, 10, "   1007"}, {"TK", 3, 1, 777, 0.01, "      0"},
      {"TK", 4, 1, 0, 10, "   1007"}};
  ASSERT_EQ(t2.size(), exp.size());
  for (std::size_t i = 0; i < exp.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t2[i].at("COMPTE").str, exp[i].compte);
    EXPECT_EQ(t2[i].at("NUMERO").num, exp[i].numero);
    EXPECT_EQ(t2[i].at("PTO_VTA").num, exp[i].pto);
    EXPECT_EQ(t2[i].at("FA").num, exp[i].fa);
    EXPECT_DOUBLE_EQ(t2[i].at("PU").num, exp[i].pu);
    EXPECT_EQ(t2[i].at("CODIGO").str, exp[i].codigo);
  }
  // The rounding record is filed under the VARIOS department.
  EXPECT_EQ(trim(t2[4].at("DESC_DEPTO").str), "VARIOS");
}

TEST_F(SalesRules, StripsSplitTheBoxIntoUnits) {
  master();
  std::vector<Doc> d(1);
  d[0].nominal = d[0].efecti = 200;
  std::vector<Item> it(2);
  // The bono holds the strip's code and its units per box; the second item's count "XX" cannot be
  // read.
  it[0].precU = it[0].neto = 100; it[0].cantid = 2; it[0].bono = "@   1014 10";
  it[1].precU = it[1].neto = 0; it[1].cantid = 1; it[1].bono = "@   1021 XX";
  sales(d, it);
  for (const char* tira : {"S", "N"}) {
    SCOPED_TRACE(tira);
    auto r = run();
    r.TROVA_TIRA = tira;
    pel2tro2::VENTAS(r);
    const auto t2 = rows("trova_2");
    ASSERT_EQ(t2.size(), 2u);  // LE_NOMI counts the boxes: no rounding record either way
    if (std::string(tira) == "S") {
      // With strips on, the 2 boxes at 100 become code 1014 with CANTID 10 and PU 20, keeping the
      // total of 200 as 10 × 20.
      EXPECT_EQ(t2[0].at("CODIGO").str, "   1014");
      EXPECT_DOUBLE_EQ(t2[0].at("PU").num, 20);
      EXPECT_DOUBLE_EQ(t2[0].at("CANTID").num, 10);
      EXPECT_DOUBLE_EQ(t2[0].at("CODBAR").num, 0) << "not assigned for a strip";
      EXPECT_DOUBLE_EQ(t2[1].at("CANTID").num, 0);  // no readable count: 0, not a crash
    } else {
      // With strips off, the item keeps the product's own code, price and box count.
      EXPECT_EQ(t2[0].at("CODIGO").str, "   1007");
      EXPECT_DOUBLE_EQ(t2[0].at("PU").num, 100);
      EXPECT_DOUBLE_EQ(t2[0].at("CANTID").num, 2);
      // The product's bar code, numeric in producto and in trova_2 alike.
      EXPECT_DOUBLE_EQ(t2[0].at("CODBAR").num, ctx_.products.front().codvar);
      EXPECT_GT(t2[0].at("CODBAR").num, 7790000000000.0);
    }
  }
}

}  // namespace
}  // namespace exporttest
