// Z closures: which closure a ticket belongs to, the report ajuste_z.txt with its
// adjustment records, and the payment summary trova_6 / trova_6o.
#include <string>

#include "pel2tro2/steps.h"
#include "tests/export/fixture.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"

namespace exporttest {
namespace {

// Right-aligns S in a field W wide by putting blanks in front. A string at least W long comes back
// unchanged, because the count is clamped to 0 instead of wrapping the unsigned subtraction.
// Example: pad("5.00", 14) gives ten blanks followed by "5.00".
std::string pad(const std::string& s, std::size_t w) { return std::string(w > s.size() ? w - s.size() : 0, ' ') + s; }

class ZReconciliation : public ExportDir {
 protected:
  // Tickets of three points over three days with their closures:
  //   pto 1: Z11 covers tickets 101-102 (matches), Z12 ticket 103 (VAT differs), Z13
  //          tickets 104 and an itemless one (total differs, nothing sold after it);
  //   pto 2: Z21 ticket 201 (total differs, a later ticket exists), Z22 ticket 202;
  //   pto 3: ticket 300 whose closure is older than a year falls to the next one, Z32;
  //   a ticket without fiscal number has no closure.
  void build() {
    master();
    // The three consecutive sale days end yesterday. Dates are day numbers, so plain subtraction
    // steps back one day at a time.
    const int32_t d0 = yesterday_ - 2, d1 = yesterday_ - 1, d2 = yesterday_;
    struct T { double numero; int32_t fecha; double pto; double fiscal; double neto; double iva; bool items; };
    // Ticket 8 is the only row without items. Ticket 9 has fiscal number 0, and ticket 7 is the
    // only sale of point 3.
    const std::vector<T> ts = {{1, d0, 1, 101, 100, 10, true}, {2, d0, 1, 102, 50, 5, true},
                               {5, d0, 2, 201, 100, 8, true},  {3, d1, 1, 103, 200, 20, true},
                               {6, d1, 2, 202, 50, 4, true},   {4, d2, 1, 104, 300, 30, true},
                               {8, d2, 1, 105, 10, 1, false},  {7, d2, 3, 300, 70, 7, true},
                               {9, d2, 1, 0, 5, 0, true}};
    std::vector<Doc> docs;
    std::vector<Item> items;
    for (const auto& t : ts) {
      Doc d;
      d.numero = t.numero; d.fecha = t.fecha; d.pto = t.pto; d.nuFiscal = t.fiscal;
      // The document's nominal and cash amounts are both the row's net, so the report's own figure
      // for a closure is the sum of these nets.
      d.nominal = d.efecti = t.neto; d.iva = t.iva;
      docs.push_back(d);
      if (t.items) {
        Item i;
        // The item carries the ticket's fiscal number in nut. Only rows flagged with items get
        // one.
        i.numero = t.numero; i.fecha = t.fecha; i.nut = t.fiscal; i.precU = i.neto = t.neto;
        items.push_back(i);
      }
    }
    // Going by the fixture comment, the fields read as point, Z number, last fiscal number
    // reached, date, total and VAT. Ticket 300 therefore matches Z31 by number (305) but is passed
    // over for Z32 because Z31 is dated 400 days back.
    const std::vector<Zeta> zetas = {
        {1, 11, 102, d0, 150, 15}, {2, 21, 201, d0, 90, 8},   {1, 12, 103, d1, 200, 21},
        {2, 22, 202, d1, 50, 4},   {1, 13, 105, d2, 400, 31}, {3, 31, 305, xb::today() - 400, 70, 7},
        {3, 32, 400, d2, 70, 7},   {3, 0, 300, d2, 0, 0}};  // a Z 0 record is never a closure
    // There are no payment records here, only documents, items and closures.
    sales(docs, items, {}, zetas);
    r_ = run();
    r_.FE1 = d0;
    // These are set only after run() has produced its settings, so the run covers the first
    // through the last sale day.
    r_.FE2 = d2;
  }
  pel2tro2::Run r_;
};

TEST_F(ZReconciliation, TicketsTakeTheFirstVisibleClosureAtOrAfterTheirNumber) {
  build();
  pel2tro2::VENTAS(r_);
  std::map<double, double> zeta;
  for (const auto& rec : rows("trova_1"))
    if (rec.at("COMPTE").str == "TK") zeta[rec.at("NUMERO").num] = rec.at("ZETA").num;
  // Ticket 8 has fiscal 105 and lands on Z13, whose last number is 105. Ticket 9 has no fiscal
  // number, so it gets 0. Ticket 7 on point 3 skips the year-old Z31 and gets 32.
  const std::map<double, double> expected = {{1, 11}, {2, 11}, {3, 12}, {4, 13}, {5, 21},
                                             {6, 22}, {7, 32}, {8, 13}, {9, 0}};
  EXPECT_EQ(zeta, expected);
}

TEST_F(ZReconciliation, ReportLinesAndAdjustmentRecords) {
  build();
  pel2tro2::VENTAS(r_);
  auto f = [](int32_t jd) { return xb::dtoc(jd, xb::rt().set); };
  const int32_t d0 = yesterday_ - 2, d1 = yesterday_ - 1, d2 = yesterday_;
  // Each report line starts with CRLF and holds right-aligned columns of widths 2, 8, 14, 14 and
  // 13. A trailing " AZ!" marks a closure for which an adjustment record was written.
  auto line = [&](int32_t fecha, int pto, int z, const char* neto, const char* total, const char* dif,
                  const std::string& fz, bool az) {
    return "\r\n" + f(fecha) + " " + pad(std::to_string(pto), 2) + " " + pad(std::to_string(z), 8) + " " +
           pad(neto, 14) + " " + pad(total, 14) + " " + pad(dif, 13) + " " + fz + (az ? " AZ!" : "");
  };
  const std::string expected =
      "\r\n\r\nFecha    PV     N\xA7 Z       Pelago    Zeta Real    Diferencia  Fecha Z\r\n" +
      line(d2, 1, 0, "5.00", "0.00", "-5.00", "  /  /    ", false) +
      line(d0, 1, 11, "150.00", "150.00", "0.00", f(d0), false) +
      line(d1, 1, 12, "200.00", "200.00", "0.00", f(d1), true) +
      line(d2, 1, 13, "310.00", "400.00", "90.00", f(d2), false) +
      line(d0, 2, 21, "100.00", "90.00", "-10.00", f(d0), true) +
      line(d1, 2, 22, "50.00", "50.00", "0.00", f(d1), false) +
      line(d2, 3, 32, "70.00", "70.00", "0.00", f(d2), false);
  EXPECT_EQ(file("ajuste_z.txt"), expected);

  // A second run appends its own block and keeps the first.
  pel2tro2::VENTAS(r_);
  EXPECT_EQ(file("ajuste_z.txt"), expected + expected);

  std::vector<Record> az;
  for (const auto& rec : rows("trova_1"))
    if (rec.at("COMPTE").str == "AZ") az.push_back(rec);
  // Even after two runs, only two AZ records exist, one for each AZ! line: Z12 and Z21.
  ASSERT_EQ(az.size(), 2u);
  EXPECT_EQ(az[0].at("ZETA").num, 12);
  // For Z12 the totals match, so the adjustment's net is 0. Its VAT of 1 is the closure's 21 minus
  // the tickets' 20.
  EXPECT_EQ(az[0].at("NETO").num, 0);
  EXPECT_EQ(az[0].at("IVA").num, 1);
  EXPECT_NEAR(az[0].at("GRAVADO").num, 4.76, 0.001);
  EXPECT_EQ(az[0].at("NUMERO").num, 1);
  EXPECT_EQ(az[0].at("NUMEROX").num, 1);
  EXPECT_EQ(az[0].at("FECHA").jd, d1);
  EXPECT_EQ(az[1].at("ZETA").num, 21);
  // For Z21 the adjustment carries the report's difference of -10 as its net, gross and cash
  // amounts.
  EXPECT_EQ(az[1].at("NETO").num, -10);
  EXPECT_EQ(az[1].at("BRUTO").num, -10);
  EXPECT_EQ(az[1].at("EFECTIVO").num, -10);
  EXPECT_EQ(az[1].at("PTO_VTA").num, 2);
  EXPECT_EQ(az[1].at("ID_SUC").num, 5);
}

class PaymentSummary : public ExportDir {};

TEST_F(PaymentSummary, SignedDetailAndTotalsPerCode) {
  master();
  std::vector<Doc> d(4);
  d[0].compte = "N1"; d[0].numero = 1; d[0].nominal = d[0].efecti = 100;
  d[1].compte = "TK"; d[1].numero = 2; d[1].nominal = d[1].efecti = 300;
  d[2].compte = "EE"; d[2].numero = 3; d[2].nominal = d[2].efecti = 15; d[2].haypagos = "S";
  d[3].compte = "TK"; d[3].numero = 4; d[3].nominal = 100; d[3].efecti = 60; d[3].descOs = 40;
  d[3].liquidac = 1;
  Pago p;
  p.compte = "EE"; p.numero = 3; p.desglose = "{C      10.00}{H       5.00}";
  sales(d, {}, {p});
  // Each pass uses a fresh run() on the same sales data and rereads both output tables.
  for (bool kestrum : {false, true}) {
    SCOPED_TRACE(kestrum);
    auto r = run();
    r.HAY_KSTR = kestrum;
    pel2tro2::VENTAS(r);
    const auto t6 = rows("trova_6");
    const auto t6o = rows("trova_6o");
    std::vector<std::pair<std::string, double>> tot, det;
    for (const auto& rec : t6) tot.emplace_back(rec.at("DESC_PAGO").str, rec.at("IMP_PAGO").num);
    for (const auto& rec : t6o) det.emplace_back(rec.at("DESC_PAGO").str, rec.at("IMP_PAGO").num);
    if (!kestrum) {
      // The cash total of 260 is -100 for the N1 document, plus 300 for ticket 2, plus the 60
      // actually paid on ticket 4. The N1 amount enters with a negative sign.
      EXPECT_EQ(tot, (std::vector<std::pair<std::string, double>>{{"CHEQ", 5}, {"EFVO", 260}}));
      EXPECT_EQ(det, (std::vector<std::pair<std::string, double>>{
                         {"EFVO", -100}, {"EFVO", 300}, {"EFVO", 60}, {"CHEQ", 5}}));
    } else {
      // Totals come out ordered by code. The extra "0012" line of 40 matches ticket 4's descOs.
      EXPECT_EQ(tot, (std::vector<std::pair<std::string, double>>{{"0012", 40}, {"CHEQ", 5}, {"EFVO", 260}}));
      // The fifth detail line appears only in this branch, and it belongs to ticket 4.
      ASSERT_EQ(t6o.size(), 5u);
      EXPECT_EQ(t6o[4].at("TIPOPAGO").str, "O");
      EXPECT_EQ(t6o[4].at("NUMERO").num, 4);
      EXPECT_EQ(t6o[4].at("OBS").str.substr(0, 13), "   1 OSDE 210");
    }
  }
}

// Third payments and insurers' shares past the number held in memory are read again from
// trova_1: the detail comes out the same, line for line, whatever that number is.
TEST_F(PaymentSummary, LinesPastTheMemoryBoundComeOutTheSame) {
  master();
  std::vector<Doc> d;
  std::vector<Pago> pagos;
  for (int i = 1; i <= 12; ++i) {
    Doc doc;
    doc.compte = i % 4 == 0 ? "N1" : "TK";
    doc.numero = i;
    doc.nominal = 100 + i;
    doc.efecti = 60 + i;
    // Every third document carries a share of 40 with liquidac set. Every odd one has a three-part
    // breakdown whose last part varies with i.
    doc.descOs = i % 3 == 0 ? 40 : 0;
    doc.liquidac = doc.descOs ? 1 : 0;
    doc.haypagos = i % 2 ? "S" : "N";
    d.push_back(doc);
    if (i % 2) {
      Pago p;
      p.compte = doc.compte;
      p.numero = i;
      p.desglose = "{C      10.00}{H       5.00}{C       " + std::to_string(i) + ".00}";
      pagos.push_back(p);
    }
  }
  sales(d, {}, pagos);
  std::vector<std::vector<std::string>> lines[2];
  for (int k = 0; k < 2; ++k) {
    auto r = run();
    r.HAY_KSTR = true;
    // With a bound of 2, almost every payment and share line lies past the memory bound, whereas
    // 4096 keeps all of them in memory.
    r.maxWaiting = k == 0 ? 4096 : 2;
    pel2tro2::VENTAS(r);
    for (const auto& rec : rows("trova_6o")) {
      std::vector<std::string> line;
      // Flattening each record into name=text+number strings makes the comparison cover every
      // field, not just the amount.
      for (const auto& [name, v] : rec) line.push_back(name + "=" + v.str + std::to_string(v.num));
      lines[k].push_back(line);
    }
  }
  // More than 12 lines means payments and shares added lines beyond one per document, so the lines
  // past the bound were actually reached.
  EXPECT_GT(lines[0].size(), 12u);
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(PaymentSummary, ZorafeTotalsN1WithoutInvoiceAPerFiscalNumber) {
  master();
  std::vector<Doc> d(6);
  const double fiscal[6] = {55, 55, 55, 55, 0, 56};
  for (int i = 0; i < 6; ++i) {
    d[i].compte = "N1"; d[i].numero = i + 1; d[i].pto = 2; d[i].nuFiscal = fiscal[i];
    d[i].nominal = d[i].efecti = 10 * (i + 1); d[i].iva = 1;
  }
  d[3].cliente = 1; d[3].comptex = "FA";  // invoice A: not compacted
  sales(d, {});
  auto r = run();
  r.QUE_ES = "ZORAFE";
  pel2tro2::VENTAS(r);
  const auto t1 = rows("trova_1");
  std::vector<Record> nv;
  for (const auto& rec : t1)
    if (rec.at("COMPTE").str == "NV") nv.push_back(rec);
  ASSERT_EQ(nv.size(), 2u);
  EXPECT_EQ(nv[0].at("NU_FISCAL").num, 55);
  // Documents 1 to 3 share fiscal 55: net 10+20+30 = 60 and VAT 1+1+1 = 3. Document 4 is left out
  // as an A invoice, and document 5 has fiscal 0 and forms no group.
  EXPECT_EQ(nv[0].at("NETO").num, 60);
  EXPECT_EQ(nv[0].at("BRUTO").num, 60);
  EXPECT_EQ(nv[0].at("IVA").num, 3);
  EXPECT_EQ(nv[0].at("NUMERO").num, 1);  // the group's first record
  EXPECT_EQ(nv[1].at("NU_FISCAL").num, 56);
  // The total of eight is the six N1 records, which are kept, plus the two NV records.
  EXPECT_EQ(t1.size(), 8u);
  // Sorted by date, type and number: the N1 records first, the NV records after them.
  EXPECT_EQ(t1.front().at("COMPTE").str, "N1");
  EXPECT_EQ(t1.back().at("COMPTE").str, "NV");
}

}  // namespace
}  // namespace exporttest
