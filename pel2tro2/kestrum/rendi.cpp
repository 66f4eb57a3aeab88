// The Kestrum sales files: the header file (the period's ticket and N1 totals) and the
// detail file (a ticket summary per point of sale, then the invoice-A and fiscal N1 lines).
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pel2tro2/kestrum/form.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {
namespace {

using kestrum::amount;
using kestrum::rightNumber;

constexpr std::string_view kFinalConsumer = "CONSUMIDOR FINAL              ";
constexpr std::string_view kNoCuit = "00000000000";
constexpr int kCuitDigits = 11;

// Order of the documents of the detail file, built into bag trova_1w.
constexpr const char* kDocumentsKey = "str(pto_vta,2)";
constexpr const char* kDocumentsFor = "(fa > 0 .or. compte = 'N1') .and. nu_fiscal > 0";

// The amounts of trova_1 that the files add up.
struct Amounts {
  xb::FieldRef neto, gravado, iva, perIbr;
  explicit Amounts(int t1)
      : neto(db::fieldRef(t1, "NETO")), gravado(db::fieldRef(t1, "GRAVADO")), iva(db::fieldRef(t1, "IVA")),
        perIbr(db::fieldRef(t1, "PER_IBR")) {}
};

struct Sums {
  double neto = 0, gravado = 0, iva = 0, perIbr = 0;
  // Each amount is rounded before it is added, as the accounting adds them.
  void add(double n, double g, double i, double p, double sign = 1) {
    neto += sign * xb::roundNumber(n, 2);
    gravado += sign * xb::roundNumber(g, 2);
    iva += sign * xb::roundNumber(i, 2);
    perIbr += sign * xb::roundNumber(p, 2);
  }
  void add(const Amounts& a, double sign = 1) {
    add(a.neto.num(), a.gravado.num(), a.iva.num(), a.perIbr.num(), sign);
  }
  double exento() const { return neto - gravado - iva; }
};

std::string pointOfSale(double n) { return tolvo::STR_0(n, 4); }

void amounts(kestrum::TextFile& f, double gravado, double exento, double iva, double perIbr,
             double neto) {
  f.field(amount(gravado)).field(amount(exento)).field(amount(iva)).field(amount(perIbr))
      .field(amount(neto));
}

void summaryLine(kestrum::TextFile& f, double pto, double first, double last, const Sums& s) {
  f.field("1").field("Z").field("B").field(pointOfSale(pto)).field(rightNumber(first, 8))
      .field(rightNumber(last, 8)).field(kFinalConsumer).field(kNoCuit).field("CF");
  amounts(f, s.gravado, s.exento(), s.iva, s.perIbr, s.neto);
  f.endLine();
}

std::string cuitDigits(const std::string& cuit) {
  if (xb::alltrimView(cuit).empty()) return std::string(kNoCuit);
  std::string out;
  for (char c : cuit)
    if (c != '-') out += c;
  return out.substr(0, kCuitDigits);
}

// The fields of trova_1 the detail file reads, their handles taken once.
struct SalesColumns {
  xb::FieldRef fa, compte, ptoVta, nuFiscal, razon, cuit;
  Amounts totals;
  explicit SalesColumns(int t1)
      : fa(db::fieldRef(t1, "FA")), compte(db::fieldRef(t1, "COMPTE")), ptoVta(db::fieldRef(t1, "PTO_VTA")),
        nuFiscal(db::fieldRef(t1, "NU_FISCAL")), razon(db::fieldRef(t1, "RAZON")), cuit(db::fieldRef(t1, "CUIT")),
        totals(t1) {}
};

void documentLine(kestrum::TextFile& f, const SalesColumns& c) {
  const bool invoiceA = c.fa.num() > 0;
  const std::string& razon = c.razon.read().str;
  const double neto = c.totals.neto.num(), gravado = c.totals.gravado.num(),
               iva = c.totals.iva.num();
  const double nuFiscal = c.nuFiscal.num();
  f.field("1")
      .field(xb::textEquals(c.compte.read().str, "TK", false) ? "1" : "3")
      .field(invoiceA ? "A" : "B")
      .field(pointOfSale(c.ptoVta.num()))
      .field(rightNumber(nuFiscal, 8))
      .field(rightNumber(nuFiscal, 8))
      .field(xb::alltrimView(razon).empty() ? std::string(kFinalConsumer) : razon)
      .field(cuitDigits(c.cuit.read().str))
      .field(invoiceA ? "RI" : "CF");
  amounts(f, gravado, neto - gravado - iva, iva, c.totals.perIbr.num(), neto);
  f.endLine();
}

// A ticket of the summaries: its key "str(pto_vta,2)+str(nu_fiscal,8)" and what the summary
// takes.
struct Ticket {
  char key[10];
  uint32_t rec;
  double pto, nuFiscal, neto, gravado, iva, perIbr;
};

// A document of the second part: its key in the order of bag trova_1w and its line.
struct Document {
  char key[2];
  std::string line;
};

// Items kept by their keys, equal keys in the order met, as an order keeps them. A key begins
// with the point of sale and each point numbers its documents upward, so the items are dealt
// to their points of sale as met and a point's items sorted only when they came out of order:
// a year of tickets would otherwise be sorted all over again. A point's items grow in blocks,
// never copied to a larger place as the walk goes on.
template <class Item>
class ByPoint {
 public:
  void add(Item item) { points_[std::string(item.key, kPointWidth)].push_back(std::move(item)); }
  void sort() {
    const auto less = [](const Item& a, const Item& b) { return std::memcmp(a.key, b.key, sizeof a.key) < 0; };
    for (auto& [point, items] : points_)
      if (!std::is_sorted(items.begin(), items.end(), less)) std::stable_sort(items.begin(), items.end(), less);
  }
  template <class F>
  void forEach(F&& f) const {
    for (const auto& [point, items] : points_)
      for (const Item& i : items) f(i);
  }

 private:
  static constexpr std::size_t kPointWidth = 2;  // str(pto_vta,2)
  std::map<std::string, std::deque<Item>> points_;
};

// What the detail file takes of trova_1, gathered in one walk of it.
struct Sales {
  ByPoint<Ticket> tickets;
  ByPoint<Document> documents;
};

// trova_1 is read once, in record order through the read-ahead window, and its tickets and
// documents sorted here rather than walked through their orders: an order's walk reads every
// record by a jump. Equal keys keep record order, as an order keeps them.
// trova_1 is the current area.
Sales readSales() {
  Sales v;
  const int t1 = db::area();
  db::ReadWalk walk({t1});
  const SalesColumns c(t1);
  const xb::FieldRef &fa = c.fa, &compte = c.compte, &ptoVta = c.ptoVta, &nuFiscal = c.nuFiscal;
  const Amounts& totals = c.totals;
  const bool exact = xb::rt().set.exact;
  for (db::goTop(); !db::eof(); db::skip()) {
    const double nu = nuFiscal.num();
    if (!(nu > 0)) continue;
    const double faNum = fa.num();
    const std::string& compteText = compte.read().str;
    // The summaries: the tickets (fa = 0 .and. nu_fiscal > 0 .and. compte = 'TK').
    if (faNum == 0 && xb::textEquals(compteText, "TK", exact)) {
      Ticket t;
      t.pto = ptoVta.num();
      t.nuFiscal = nu;
      const std::string key = xb::strNumber(t.pto, 2, 0) + xb::strNumber(nu, 8, 0);
      std::memcpy(t.key, key.data(), sizeof t.key);
      t.rec = static_cast<uint32_t>(db::recno());
      t.neto = totals.neto.num();
      t.gravado = totals.gravado.num();
      t.iva = totals.iva.num();
      t.perIbr = totals.perIbr.num();
      v.tickets.add(t);
    }
    // The documents: the condition of bag trova_1w, kDocumentsFor.
    if (faNum > 0 || xb::textEquals(compteText, "N1", exact)) {
      Document d;
      const std::string key = xb::strNumber(ptoVta.num(), 2, 0);
      std::memcpy(d.key, key.data(), sizeof d.key);
      kestrum::TextFile line(false);
      documentLine(line, c);
      d.line = line.text();
      v.documents.add(std::move(d));
    }
  }
  v.tickets.sort();
  v.documents.sort();
  return v;
}

// The summaries walk the tickets in the order "str(pto_vta,2)+str(nu_fiscal,8)". The amounts
// are added in the order's sequence, so the sums come out the same to the last bit.
void summaries(kestrum::TextFile& f, const ByPoint<Ticket>& tickets) {
  double pto = 0, first = 0, last = 0;
  bool started = false;
  Sums s;
  tickets.forEach([&](const Ticket& t) {
    if (!started) {
      pto = t.pto;
      first = t.nuFiscal;
      started = true;
    }
    if (t.pto != pto) {
      summaryLine(f, pto, first, last, s);
      pto = t.pto;
      first = t.nuFiscal;
      s = Sums{};
    }
    s.add(t.neto, t.gravado, t.iva, t.perIbr);
    last = t.nuFiscal;
  });
  summaryLine(f, pto, first, last, s);
}

}  // namespace

void GEN_RENDI_CA_TR(const Run& run) {
  XB_ROUTINE("GEN_RENDI_CA_TR");
  db::useHere("trova_1", db::Open::Shared);
  db::ReadWalk walk({db::area()});
  db::goTop();
  const int32_t fecha = db::eof() ? 0 : db::field("FECHA").jd;
  Sums s;
  const Amounts totals(db::area());
  const xb::FieldRef compteCol = db::fieldRef("COMPTE");
  for (; !db::eof(); db::skip()) {
    const std::string& compte = compteCol.read().str;
    if (compte.empty() || std::string_view("TK_N1").find(compte) == std::string_view::npos)
      continue;
    s.add(totals, xb::textEquals(compte, "N1", false) ? -1 : 1);
  }
  kestrum::TextFile f(false);
  f.field("1").field(kestrum::date(fecha)).field(run.CODIGO_FAR).field(amount(s.gravado))
      .field(amount(s.exento())).field(amount(s.iva)).field(amount(s.perIbr))
      .field(amount(s.neto));
  f.endLine();
  f.finish(kestrum::fileName("rendi_ca_tr", run.CODIGO_FAR, run.FE1));
}

void GEN_RENDI_DE_TR(const Run& run) {
  XB_ROUTINE("GEN_RENDI_DE_TR");
  db::useHere("trova_1", db::Open::Shared);
  kestrum::TextFile f(false);

  {
    const Sales sales = readSales();

    // Part A: one summary per point of sale of the fiscal tickets without invoice A.
    summaries(f, sales.tickets);

    // Part B: the documents with invoice A and the fiscal N1 notes, as stored, in the order
    // of bag trova_1w.
    sales.documents.forEach([&](const Document& d) { f.lines(d.line); });
  }
  // The bag is still built, from the read-ahead window, for whoever reads it after the run;
  // the year's tickets are let go first.
  db::readOnlyWalk();
  db::indexOn(kDocumentsKey, "trova_1w", kDocumentsFor);

  f.finish(kestrum::fileName("rendi_de_tr", run.CODIGO_FAR, run.FE1));
}

}  // namespace pel2tro2
