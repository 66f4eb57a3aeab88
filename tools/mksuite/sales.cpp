// Sales of the period: headers compenca, items compitem, payment breakdowns pagos and the
// fiscal Z closures log_zeta, one day after another so that large sizes stream to disk.
// The mix exercises every rule of the export: all document types, excluded and zero
// points of sale, payment entries of every kind (cards with surcharge, accounts, cheques,
// an unknown letter), strips, "(N3)" items, invoices A and B, rounding differences,
// documents without items or without amount, missing products, plans and customers, and
// Z closures that match, differ, are missing, are still open or are older than a year.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/mksuite/suite.h"
#include "xbase/core/numeric.h"

namespace mksuite {
namespace {

// One sale line as document() builds it before writing compitem; neto is the net per unit after
// the insurer's share and the copayment, and iva is taken out of that net.
struct Item {
  std::string codigo, bono, descrip;
  double precU = 0, neto = 0, cantid = 0, montof = 0, cosegu = 0, iva = 0;
  int depto = 0;
};

// Per point of sale state carried between Z closures: the Z number last used, the last ticket
// number, and the total and VAT added since the last closure. pending turns true once a ticket
// lands, and closeDay writes a closure only then.
struct Closure {
  int zeta = 100;
  double lastTicket = 0;
  double total = 0, iva = 0;
  bool pending = false;
};

// One payment entry of DESGLOSE, laid out at the positions the sale program writes.
std::string cardEntry(const std::string& card, double amount, double rate) {
  // The amount takes 12 characters and the rate 5, both with two decimals, separated by two
  // spaces.
  return "{T " + card + " " + xb::strNumber(amount, 12, 2) + "  " + xb::strNumber(rate, 5, 2) + "}";
}
std::string accountEntry(const std::string& account, double subaccount, double amount) {
  // The subaccount follows the account code directly, with no space, in 8 characters and no
  // decimals.
  return "{E " + account + xb::strNumber(subaccount, 8, 0) + " " + xb::strNumber(amount, 10, 2) + "}";
}
std::string plainEntry(char letter, double amount) {
  return std::string("{") + letter + " " + xb::strNumber(amount, 10, 2) + "}";
}

// Writes compenca, compitem, pagos and log_zeta record by record. The constructor creates the
// tables and seeds the counters, and run() must then be called once. It drives document() for each
// sale and closeDay() after each day, so the closure state in closures_ collects the tickets of
// one day before being flushed.
class SalesWriter {
 public:
  explicit SalesWriter(Context& ctx) : ctx_(ctx) {
    headers_ = ctx.createTable("compenca", salesStructure("compenca"));
    item_ = ctx.createTable("compitem", salesStructure("compitem"));
    payments_ = ctx.createTable("pagos", salesStructure("pagos"));
    zeta_ = ctx.createTable("log_zeta", salesStructure("log_zeta"));
    // Document numbers per type, shared by all points; pre-incremented, so the first TK is 1001.
    numbers_ = {{"TK", 1000}, {"N1", 200}, {"N2", 300}, {"EE", 50}, {"SE", 20}, {"PR", 500}};
    for (int p : ctx.pointsOfSale) {
      // Ticket numbers start at 20000 times the point, so point 2's first ticket is 40001. The
      // first real Z of point 1 is 111.
      ticket_[p] = 20000 * p;
      fiscalN1_[p] = 500 * p;
      closures_[p].zeta = 100 + p * 10;
      // A closure the fiscal printer logged with Z 0 (a reset): never in the export's order.
      zeta_->append();
      zeta_->set("PTO_VTA", p);
      zeta_->set("ZETA", 0.0);
      zeta_->set("NUT", ticket_[p]);
      zeta_->setDate("FECHA", ctx.firstDay - 1);
    }
  }

  void run() {
    // Must come before any document(), whose items add to it.
    ctx_.sold.reset(ctx_.products.size(), ctx_.firstDay, ctx_.today);
    const int days = ctx_.today - ctx_.firstDay;
    int done = 0;
    for (int d = 0; d < days; ++d) {
      const int32_t day = ctx_.firstDay + d;
      // Spreads what is left evenly over the remaining days. With 10 documents over 3 days the
      // days get 3 (10/3), 3 (7/2) and 4 (4/1), so the last day absorbs the remainder and the
      // total is exact.
      const int count = (ctx_.saleDocuments - done) / (days - d);
      for (int i = 0; i < count; ++i) document(day, i, count);
      done += count;
      // After the day's documents, so each closure covers that day's tickets.
      closeDay(day, d == days - 1);
    }
    // The tables are closed before salesBags indexes them.
    headers_->close();
    item_->close();
    payments_->close();
    zeta_->close();
    salesBags(ctx_);
  }

 private:
  int pickPoint() {
    const int r = ctx_.randInt(1, 100);
    // 40% point 1, 30% point 2, 20% point 3, 7% point 7, 3% point 0. Through the maps' defaults, a
    // point missing from ctx.pointsOfSale numbers its tickets from 0.
    return r <= 40 ? 1 : r <= 70 ? 2 : r <= 90 ? 3 : r <= 97 ? 7 : 0;
  }
  std::string pickType() {
    const int r = ctx_.randInt(1, 100);
    // 68% TK, 8% N1, 8% N2, 6% EE, 4% SE, 6% PR.
    return r <= 68 ? "TK" : r <= 76 ? "N1" : r <= 84 ? "N2" : r <= 90 ? "EE" : r <= 94 ? "SE" : "PR";
  }

  void document(int32_t day, int i, int count) {
    Context& c = ctx_;
    const std::string compte = pickType();
    const int pto = pickPoint();
    const double numero = ++numbers_[compte];
    // Times spread evenly over 13 hours from 08:00 and rise within the day. With count 3, i=0
    // gives 28800+46800/4 = 40500 (11:15:00) and i=2 gives 63900 (17:45:00); 21:00 is never
    // reached.
    const int second = 8 * 3600 + (13 * 3600 * (i + 1)) / (count + 1);
    char timeText[16];
    std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);

    // Plan, customer and invoice.
    const Plan* plan = nullptr;
    double planNo = 0;
    // EE and SE never carry a plan. Of the others, 35% do, and 3% of those get number 99 with no
    // Plan, so their share stays 0.
    if (compte != "EE" && compte != "SE" && c.chance(0.35)) {
      if (c.chance(0.03)) {
        planNo = 99;  // a plan the suite no longer has
      } else {
        plan = &c.pick(c.plans);
        planNo = plan->num;
      }
    }
    double customerNo = 0;
    const Customer* customer = nullptr;
    if (c.chance(0.15)) {
      if (c.chance(0.05)) {
        customerNo = static_cast<double>(c.customers.size()) + 50;  // deleted from the register
      } else {
        customer = &c.pick(c.customers);
        customerNo = customer->cliente;
      }
    }
    std::string comptex;
    if (customerNo > 0) {
      const int r = c.randInt(1, 10);
      // 40% FA, 30% FB, 10% lower-case "fa", 20% no invoice.
      comptex = r <= 4 ? "FA" : r <= 7 ? "FB" : r == 8 ? "fa" : "";
    } else if (c.chance(0.01)) {
      comptex = "FA";  // invoice A without a customer: only the items carry it
    }
    double nuFiscal = 0;
    if (compte == "TK") {
      nuFiscal = ++ticket_[pto];
    } else if (compte == "N1" && c.chance(0.85)) {
      // 85% of N1 get a fiscal number. Half of them advance the counter, and the rest reuse the
      // previous one.
      if (c.chance(0.5)) ++fiscalN1_[pto];  // consecutive N1 of one fiscal note share its number
      nuFiscal = fiscalN1_[pto];
    }
    // Only documents with an invoice letter get an invoice number.
    const double nfac = comptex.empty() ? 0 : c.randInt(1, 99999);

    // Items.
    std::vector<Item> items;
    const int nItems = c.chance(0.01) ? 0 : c.randInt(1, 5);
    const bool freeOfCharge = c.chance(0.01);
    // Plan 3 pays half, plan 9 everything, and any other plan 40%.
    const double share = plan ? (plan->num == 3 ? 0.5 : plan->num == 9 ? 1.0 : 0.4) : 0;
    for (int k = 0; k < nItems; ++k) {
      Item it;
      const Product& p = c.pick(c.products);
      const bool missing = c.chance(0.02);
      it.codigo = missing ? "9999999" : p.codigo;
      it.descrip = missing ? "ARTICULO DISCONTINUADO" : p.descrip;
      it.depto = c.chance(0.01) ? 99 : p.depto;
      it.cantid = c.randInt(1, 3);
      // The product index comes from the pointer offset into ctx.products. Missing codes are not
      // counted, while zero-priced items still are.
      if (!missing) c.sold.add(static_cast<std::size_t>(&p - c.products.data()), day, static_cast<int>(it.cantid));
      it.precU = freeOfCharge || c.chance(0.02) ? 0 : p.price;
      if (c.chance(0.04)) {
        // A strip of a box: "@", the box's code, the units in the box from position 10.
        it.bono = "@" + it.codigo + " " + (c.chance(0.1) ? std::string("XX") : std::to_string(c.randInt(1, 3) * 10));
      }
      if (compte == "N2" && c.chance(0.25)) it.descrip = "(N3) " + it.descrip;
      const double gross = it.precU * it.cantid;
      // Example: price 100, quantity 2, plan 3 with idCos1 set and depto 4. Gross is 200, montof
      // 100, cosegu 20, neto (200-100-20)/2 = 40, and iva 80*10.5/110.5 = 7.60.
      it.montof = xb::roundNumber(gross * share, 2);
      it.cosegu = plan && plan->idCos1 > 0 ? xb::roundNumber(gross * 0.1, 2) : 0;
      it.neto = it.cantid > 0 ? xb::roundNumber((gross - it.montof - it.cosegu) / it.cantid, 2) : 0;
      const double rate = it.depto == 4 ? 10.5 : it.depto == 99 ? 0 : 21;
      it.iva = xb::roundNumber(it.neto * it.cantid * rate / (100 + rate), 2);
      items.push_back(std::move(it));
    }
    double nominal = 0, descOs = 0, coseg = 0, neto = 0, iva = 0;
    for (const auto& it : items) {
      nominal += it.precU * it.cantid;
      descOs += it.montof;
      coseg += it.cosegu;
      neto += it.neto * it.cantid;
      iva += it.iva;
    }
    nominal = xb::roundNumber(nominal, 2);
    // Only an itemless document that is not free of charge gets a random nominal.
    if (items.empty() && !freeOfCharge) nominal = c.amount(100, 3000);  // a sale typed without items
    // 4% add 0.01 to 0.50, so the nominal no longer equals the sum of the items.
    if (c.chance(0.04)) nominal = xb::roundNumber(nominal + c.amount(0.01, 0.5), 2);  // rounding
    double coseg2 = plan && plan->idCos2 > 0 ? xb::roundNumber(nominal * 0.05, 2) : 0;
    // Copayment 2 is the first thing dropped when the amounts exceed the nominal.
    double efecti = xb::roundNumber(nominal - descOs - coseg - coseg2, 2);
    if (efecti < 0) {
      coseg2 = 0;
      efecti = xb::roundNumber(nominal - descOs - coseg, 2);
    }
    // Without items, VAT is taken out of efecti at 21%: 121.00 gives 21.00.
    if (items.empty()) iva = xb::roundNumber(efecti * 21 / 121, 2);
    const double perIbr = customer && c.chance(0.5) ? xb::roundNumber(efecti * 0.03, 2) : 0;

    headers_->append();
    headers_->setDate("FECHA", day);
    headers_->set("COMPTE", compte);
    headers_->set("NUMERO", numero);
    headers_->set("PTO_VTA", pto);
    headers_->set("HORAX", timeText);
    headers_->set("CAJERO", c.randInt(1, 4));
    headers_->set("VENDEDOR", c.randInt(1, 8));
    headers_->set("NOMINAL", nominal);
    headers_->set("DESC_OS", descOs);
    headers_->set("COSEG", coseg);
    headers_->set("COSEG2", coseg2);
    headers_->set("LIQUIDAC", planNo);
    headers_->set("EFECTI", efecti);
    headers_->set("CLIENTE", customerNo);
    headers_->set("COMPTEX", comptex);
    headers_->set("NU_FISCAL", nuFiscal);
    headers_->set("NFAC", nfac);
    headers_->set("PER_IBR", perIbr);
    headers_->set("IVA", iva);

    for (const auto& it : items) {
      item_->append();
      item_->set("COMPTE", compte);
      item_->set("NUMERO", numero);
      item_->setDate("FECHA", day);
      item_->set("CODIGO", it.codigo);
      item_->set("BONO", it.bono);
      item_->set("PREC_U", it.precU);
      item_->set("NETO", it.neto);
      item_->set("CANTID", it.cantid);
      item_->set("MONTOF", it.montof);
      item_->set("COSEGU", it.cosegu);
      item_->set("NUT", nuFiscal);
      item_->set("DESCRIP", it.descrip);
      item_->set("DEPTO", it.depto);
    }

    // PR never has payments. N2 has them 20% of the time and the other types 45%; 2% of those
    // marked "S" write no pagos row at all.
    const bool hasPayments = compte != "PR" && c.chance(compte == "N2" ? 0.2 : 0.45);
    headers_->set("HAYPAGOS", hasPayments ? "S" : "N");
    if (hasPayments && !c.chance(0.02)) payments(compte, numero, pto, efecti, customer);

    // Only tickets at a point above 0 feed the Z. The sum added equals the nominal, unless
    // copayment 2 was dropped.
    if (compte == "TK" && pto > 0) {
      Closure& z = closures_[pto];
      z.lastTicket = nuFiscal;
      z.total += efecti + descOs + coseg + coseg2;
      z.iva += iva;
      z.pending = true;
    }
    // Tiny and Small keep every document; larger sizes keep numbers divisible by 400.
    if (c.size <= Size::Small || static_cast<long>(numero) % 400 == 0)
      c.sampleDocs.push_back({compte, static_cast<int>(numero), day, pto, nominal});
  }

  void payments(const std::string& compte, double numero, int pto, double efecti, const Customer* customer) {
    Context& c = ctx_;
    // 70% one entry, otherwise 2 or 3.
    const int n = c.randInt(1, 100) <= 70 ? 1 : c.randInt(2, 3);
    std::string breakdown, autoriz;
    std::string lots[3], coupons[3], authorisations[3];
    double rest = efecti;
    for (int k = 0; k < n; ++k) {
      // Each part but the last is 20 to 70% of what remains; the last takes the rest. With efecti
      // 100, two entries and factor 0.5, the parts are 50 and 50.
      const double part = k == n - 1 ? xb::roundNumber(rest, 2) : xb::roundNumber(rest * c.amount(0.2, 0.7), 2);
      rest -= part;
      const int r = c.randInt(1, 100);
      if (r <= 35) {
        // A 10% surcharge is added to the card amount: a part of 50 is written as 55.00.
        const double rate = c.chance(0.3) ? 10 : 0;
        breakdown += cardEntry(c.pick(c.cardCodes), xb::roundNumber(part * (1 + rate / 100), 2), rate);
        // AUTORIZ gets two characters per entry, so three entries fill its 6. A card writes its
        // point (1 for points outside 1..3) and then 1 or 2, and other entries write two spaces.
        const int posDig = pto >= 1 && pto <= 3 ? pto : 1;
        autoriz += std::to_string(posDig) + std::to_string(c.randInt(1, 2));
        lots[k] = std::to_string(c.randInt(1, 999));
        coupons[k] = std::to_string(c.randInt(1000, 99999));
        authorisations[k] = std::to_string(c.randInt(100000, 999999));
      } else if (r <= 50 && customer && !customer->cuenta.empty()) {
        breakdown += accountEntry(customer->cuenta, c.randInt(0, 3), part);
        autoriz += "  ";
      } else if (r <= 58) {
        breakdown += plainEntry('H', part);
        autoriz += "  ";
      } else if (r <= 60) {
        breakdown += plainEntry('X', part);  // a form the export does not know
        autoriz += "  ";
      } else {
        breakdown += plainEntry('C', part);
        autoriz += "  ";
      }
    }
    payments_->append();
    payments_->set("COMPTE", compte);
    payments_->set("NUMERO", numero);
    payments_->set("DESGLOSE", breakdown);
    payments_->set("AUTORIZ", autoriz);
    // Slots of entries that are not cards stay blank.
    for (int k = 0; k < 3; ++k) {
      const std::string n1 = std::to_string(k + 1);
      payments_->set("LOTE" + n1, lots[k]);
      payments_->set("CUPON" + n1, coupons[k]);
      payments_->set("AUTO" + n1, authorisations[k]);
    }
  }

  // The Z closures of the day: one per point that sold tickets, except the few the
  // printer missed (their tickets go into the next closure) and point 1 on the last day,
  // still open when the export runs.
  void closeDay(int32_t day, bool last) {
    Context& c = ctx_;
    for (int p : c.pointsOfSale) {
      Closure& z = closures_[p];
      // A point with no tickets since its last closure writes nothing.
      if (!z.pending) continue;
      // A closure that is skipped keeps its totals, so the next closure covers both days.
      if ((last && p == 1) || (!last && c.chance(0.07))) continue;
      double total = xb::roundNumber(z.total, 2), iva = xb::roundNumber(z.iva, 2);
      // 8% of closures differ in total by up to 5 either way; 5% have VAT raised by up to 2.
      if (c.chance(0.08)) total = xb::roundNumber(total + (c.chance(0.5) ? 1 : -1) * c.amount(0.01, 5), 2);
      if (c.chance(0.05)) iva = xb::roundNumber(iva + c.amount(0.01, 2), 2);
      zeta_->append();
      zeta_->set("PTO_VTA", p);
      zeta_->set("ZETA", ++z.zeta);
      zeta_->set("NUT", z.lastTicket);
      zeta_->setDate("FECHA", day);
      zeta_->set("TOTAL", total);
      zeta_->set("IVA", iva);
      // Reset only after writing, ready for the next closure.
      z.total = z.iva = 0;
      z.pending = false;
    }
  }

  Context& ctx_;
  std::unique_ptr<TableWriter> headers_, item_, payments_, zeta_;
  // Keyed by document type.
  std::map<std::string, double> numbers_;
  // Keyed by point of sale; ticket_ holds the last ticket and fiscalN1_ the last N1 fiscal number.
  std::map<int, double> ticket_, fiscalN1_;
  std::map<int, Closure> closures_;
};

}  // namespace

const Structure& salesStructure(const std::string& table) {
  // Built once on first call. at() throws std::out_of_range for a name other than the four.
  static const std::map<std::string, Structure> all = {
      {"compenca",
       {{"FECHA", 'D', 8}, {"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"PTO_VTA", 'N', 2},
        {"HORAX", 'C', 8}, {"CAJERO", 'N', 4}, {"VENDEDOR", 'N', 4}, {"NOMINAL", 'N', 12, 2},
        {"DESC_OS", 'N', 12, 2}, {"COSEG", 'N', 12, 2}, {"COSEG2", 'N', 12, 2},
        {"LIQUIDAC", 'N', 4}, {"EFECTI", 'N', 12, 2}, {"HAYPAGOS", 'C', 1},
        {"CLIENTE", 'N', 6}, {"COMPTEX", 'C', 2}, {"NU_FISCAL", 'N', 8}, {"NFAC", 'N', 8},
        {"PER_IBR", 'N', 12, 2}, {"IVA", 'N', 12, 2}}},
      {"compitem",
       {{"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"FECHA", 'D', 8}, {"CODIGO", 'C', 7},
        {"BONO", 'C', 15}, {"PREC_U", 'N', 12, 2}, {"NETO", 'N', 12, 2}, {"CANTID", 'N', 5},
        {"MONTOF", 'N', 12, 2}, {"COSEGU", 'N', 12, 2}, {"NUT", 'N', 8},
        {"DESCRIP", 'C', 36}, {"DEPTO", 'N', 4}}},
      {"pagos",
       {{"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"DESGLOSE", 'C', 120}, {"AUTORIZ", 'C', 6},
        {"LOTE1", 'C', 6}, {"LOTE2", 'C', 6}, {"LOTE3", 'C', 6}, {"CUPON1", 'C', 8},
        {"CUPON2", 'C', 8}, {"CUPON3", 'C', 8}, {"AUTO1", 'C', 8}, {"AUTO2", 'C', 8},
        {"AUTO3", 'C', 8}}},
      {"log_zeta",
       {{"PTO_VTA", 'N', 2}, {"ZETA", 'N', 8}, {"NUT", 'N', 8}, {"FECHA", 'D', 8},
        {"TOTAL", 'N', 14, 2}, {"IVA", 'N', 14, 2}}},
  };
  return all.at(table);
}

void salesBags(Context& ctx) {
  ctx.indexBag("compenca", "efecha", {{"efecha", "fecha", ""}});
  // The compte+str(numero,6) key joins headers, items and payments.
  ctx.indexBag("compenca", "compenca", {{"compenca", "compte+str(numero,6)", ""}});
  ctx.indexBag("compitem", "compitem", {{"compitem", "compte+str(numero,6)", ""}});
  ctx.indexBag("compitem", "ifecha", {{"ifecha", "fecha", ""}});
  ctx.indexBag("pagos", "pagos", {{"pagos", "compte+str(numero,6)", ""}});
}

// The writer runs once and is then destroyed.
void genSales(Context& ctx) { SalesWriter(ctx).run(); }

}  // namespace mksuite
