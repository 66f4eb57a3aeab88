// The Kestrum sales files: the header file (the period's ticket and N1 totals) and the
// detail file (a ticket summary per point of sale, then the invoice-A and fiscal N1 lines).
#include <optional>
#include <string>
#include <vector>

#include "pel2tro2/db.h"
#include "pel2tro2/kestrum/form.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {
namespace {

using kestrum::amount;
using kestrum::rightNumber;

constexpr std::string_view kConsumidorFinal = "CONSUMIDOR FINAL              ";
constexpr std::string_view kSinCuit = "00000000000";
constexpr int kCuitDigits = 11;

// Orders of the detail file, both built into bag trova_1w in turn.
constexpr const char* kTicketsKey = "str(pto_vta,2)+str(nu_fiscal,8)";
constexpr const char* kTicketsFor = "fa = 0 .and. nu_fiscal > 0 .and. compte = 'TK'";
constexpr const char* kDocumentsKey = "str(pto_vta,2)";
constexpr const char* kDocumentsFor = "(fa > 0 .or. compte = 'N1') .and. nu_fiscal > 0";

struct Sums {
  double neto = 0, gravado = 0, iva = 0, perIbr = 0;
  // Each amount is rounded before it is added, as the accounting adds them.
  void add(xb::WorkArea& t1, double sign = 1) {
    neto += sign * xb::roundNumber(t1.get("NETO").num, 2);
    gravado += sign * xb::roundNumber(t1.get("GRAVADO").num, 2);
    iva += sign * xb::roundNumber(t1.get("IVA").num, 2);
    perIbr += sign * xb::roundNumber(t1.get("PER_IBR").num, 2);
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
      .field(rightNumber(last, 8)).field(kConsumidorFinal).field(kSinCuit).field("CF");
  amounts(f, s.gravado, s.exento(), s.iva, s.perIbr, s.neto);
  f.endLine();
}

std::string cuitDigits(const std::string& cuit) {
  if (xb::alltrimView(cuit).empty()) return std::string(kSinCuit);
  std::string out;
  for (char c : cuit)
    if (c != '-') out += c;
  return out.substr(0, kCuitDigits);
}

void documentLine(kestrum::TextFile& f, xb::WorkArea& t1) {
  const bool conFactura = t1.get("FA").num > 0;
  const std::string razon = t1.get("RAZON").str;
  const double neto = t1.get("NETO").num, gravado = t1.get("GRAVADO").num,
               iva = t1.get("IVA").num;
  f.field("1")
      .field(xb::textEquals(t1.get("COMPTE").str, "TK", false) ? "1" : "3")
      .field(conFactura ? "A" : "B")
      .field(pointOfSale(t1.get("PTO_VTA").num))
      .field(rightNumber(t1.get("NU_FISCAL").num, 8))
      .field(rightNumber(t1.get("NU_FISCAL").num, 8))
      .field(xb::alltrimView(razon).empty() ? std::string(kConsumidorFinal) : razon)
      .field(cuitDigits(t1.get("CUIT").str))
      .field(conFactura ? "RI" : "CF");
  amounts(f, gravado, neto - gravado - iva, iva, t1.get("PER_IBR").num, neto);
  f.endLine();
}

}  // namespace

void GEN_RENDI_CA_TR(Run& run) {
  XB_ROUTINE("GEN_RENDI_CA_TR");
  xb::WorkArea& t1 = xb::openArea("trova_1", {}, true, false);
  db::ReadWalk lectura({t1.number()});
  t1.goTop();
  const int32_t fecha = t1.eof() ? 0 : t1.get("FECHA").jd;
  Sums s;
  for (; !t1.eof(); t1.skip()) {
    const std::string compte = t1.get("COMPTE").str;
    if (compte.empty() || std::string_view("TK_N1").find(compte) == std::string_view::npos)
      continue;
    s.add(t1, xb::textEquals(compte, "N1", false) ? -1 : 1);
  }
  kestrum::TextFile f(false);
  f.field("1").field(kestrum::date(fecha)).field(run.CODIGO_FAR).field(amount(s.gravado))
      .field(amount(s.exento())).field(amount(s.iva)).field(amount(s.perIbr))
      .field(amount(s.neto));
  f.endLine();
  f.finish(kestrum::fileName("rendi_ca_tr", run.CODIGO_FAR, run.FE1));
}

void GEN_RENDI_DE_TR(Run& run) {
  XB_ROUTINE("GEN_RENDI_DE_TR");
  xb::WorkArea& t1 = xb::openArea("trova_1", {}, true, false);
  // trova_1 is only read here: the orders are built and walked through the read-ahead
  // window, each walk under one read lock of the bag, renewed every stretch.
  t1.table().setReadAhead(true);
  kestrum::TextFile f(false);

  // Part A: one summary per point of sale of the fiscal tickets without invoice A.
  t1.indexOn(kTicketsKey, "", "trova_1w", kTicketsFor);
  std::optional<db::ReadWalk> lectura(std::in_place, std::vector<int>{t1.number()}, kestrum::kStretch);
  t1.goTop();
  double pto = 0, first = 0, last = 0;
  if (!t1.eof()) {
    pto = t1.get("PTO_VTA").num;
    first = last = t1.get("NU_FISCAL").num;
  }
  Sums s;
  for (; !t1.eof(); t1.skip()) {
    lectura->step();
    const double p = t1.get("PTO_VTA").num;
    if (p != pto) {
      summaryLine(f, pto, first, last, s);
      pto = p;
      first = t1.get("NU_FISCAL").num;
      s = Sums{};
    }
    s.add(t1);
    last = t1.get("NU_FISCAL").num;
  }
  summaryLine(f, pto, first, last, s);

  // Part B: the documents with invoice A and the fiscal N1 notes, as stored.
  lectura.reset();  // the bag is built again
  t1.table().setReadAhead(true);
  t1.indexOn(kDocumentsKey, "", "trova_1w", kDocumentsFor);
  lectura.emplace(std::vector<int>{t1.number()}, kestrum::kStretch);
  for (t1.goTop(); !t1.eof(); t1.skip()) {
    lectura->step();
    documentLine(f, t1);
  }
  lectura.reset();

  f.finish(kestrum::fileName("rendi_de_tr", run.CODIGO_FAR, run.FE1));
}

}  // namespace pel2tro2
