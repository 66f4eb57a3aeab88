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

struct Item {
  std::string codigo, bono, descrip;
  double precU = 0, neto = 0, cantid = 0, montof = 0, cosegu = 0, iva = 0;
  int depto = 0;
};

struct Cierre {
  int zeta = 100;
  double ultimoTicket = 0;
  double total = 0, iva = 0;
  bool pendiente = false;
};

// One payment entry of DESGLOSE, laid out at the positions the sale program writes.
std::string entradaTarjeta(const std::string& codigo, double importe, double tasa) {
  return "{T " + codigo + " " + xb::strNumber(importe, 12, 2) + "  " + xb::strNumber(tasa, 5, 2) + "}";
}
std::string entradaCuenta(const std::string& cuenta, double subcta, double importe) {
  return "{E " + cuenta + xb::strNumber(subcta, 8, 0) + " " + xb::strNumber(importe, 10, 2) + "}";
}
std::string entradaSimple(char letra, double importe) {
  return std::string("{") + letra + " " + xb::strNumber(importe, 10, 2) + "}";
}

class Ventas {
 public:
  explicit Ventas(Context& ctx) : ctx_(ctx) {
    enca_ = ctx.createTable("compenca", salesStructure("compenca"));
    item_ = ctx.createTable("compitem", salesStructure("compitem"));
    pagos_ = ctx.createTable("pagos", salesStructure("pagos"));
    zeta_ = ctx.createTable("log_zeta", salesStructure("log_zeta"));
    numeros_ = {{"TK", 1000}, {"N1", 200}, {"N2", 300}, {"EE", 50}, {"SE", 20}, {"PR", 500}};
    for (int p : ctx.pointsOfSale) {
      ticket_[p] = 20000 * p;
      fiscalN1_[p] = 500 * p;
      cierre_[p].zeta = 100 + p * 10;
      // A closure the fiscal printer logged with Z 0 (a reset): never in the export's order.
      zeta_->append();
      zeta_->set("PTO_VTA", p);
      zeta_->set("ZETA", 0.0);
      zeta_->set("NUT", ticket_[p]);
      zeta_->setDate("FECHA", ctx.firstDay - 1);
    }
  }

  void run() {
    ctx_.sold.reset(ctx_.products.size(), ctx_.firstDay, ctx_.today);
    const int dias = ctx_.today - ctx_.firstDay;
    int hechos = 0;
    for (int d = 0; d < dias; ++d) {
      const int32_t dia = ctx_.firstDay + d;
      const int cuantos = (ctx_.saleDocuments - hechos) / (dias - d);
      for (int i = 0; i < cuantos; ++i) documento(dia, i, cuantos);
      hechos += cuantos;
      cerrarDia(dia, d == dias - 1);
    }
    enca_->close();
    item_->close();
    pagos_->close();
    zeta_->close();
    salesBags(ctx_);
  }

 private:
  int elegirPto() {
    const int r = ctx_.randInt(1, 100);
    return r <= 40 ? 1 : r <= 70 ? 2 : r <= 90 ? 3 : r <= 97 ? 7 : 0;
  }
  std::string elegirTipo() {
    const int r = ctx_.randInt(1, 100);
    return r <= 68 ? "TK" : r <= 76 ? "N1" : r <= 84 ? "N2" : r <= 90 ? "EE" : r <= 94 ? "SE" : "PR";
  }

  void documento(int32_t dia, int i, int cuantos) {
    Context& c = ctx_;
    const std::string compte = elegirTipo();
    const int pto = elegirPto();
    const double numero = ++numeros_[compte];
    const int seg = 8 * 3600 + (13 * 3600 * (i + 1)) / (cuantos + 1);
    char hora[16];
    std::snprintf(hora, sizeof hora, "%02d:%02d:%02d", seg / 3600, seg / 60 % 60, seg % 60);

    // Plan, customer and invoice.
    const Plan* plan = nullptr;
    double liquidac = 0;
    if (compte != "EE" && compte != "SE" && c.chance(0.35)) {
      if (c.chance(0.03)) {
        liquidac = 99;  // a plan the suite no longer has
      } else {
        plan = &c.pick(c.plans);
        liquidac = plan->num;
      }
    }
    double cliente = 0;
    const Customer* cli = nullptr;
    if (c.chance(0.15)) {
      if (c.chance(0.05)) {
        cliente = static_cast<double>(c.customers.size()) + 50;  // deleted from the register
      } else {
        cli = &c.pick(c.customers);
        cliente = cli->cliente;
      }
    }
    std::string comptex;
    if (cliente > 0) {
      const int r = c.randInt(1, 10);
      comptex = r <= 4 ? "FA" : r <= 7 ? "FB" : r == 8 ? "fa" : "";
    } else if (c.chance(0.01)) {
      comptex = "FA";  // invoice A without a customer: only the items carry it
    }
    double nuFiscal = 0;
    if (compte == "TK") {
      nuFiscal = ++ticket_[pto];
    } else if (compte == "N1" && c.chance(0.85)) {
      if (c.chance(0.5)) ++fiscalN1_[pto];  // consecutive N1 of one fiscal note share its number
      nuFiscal = fiscalN1_[pto];
    }
    const double nfac = comptex.empty() ? 0 : c.randInt(1, 99999);

    // Items.
    std::vector<Item> items;
    const int nItems = c.chance(0.01) ? 0 : c.randInt(1, 5);
    const bool gratis = c.chance(0.01);
    const double porc = plan ? (plan->num == 3 ? 0.5 : plan->num == 9 ? 1.0 : 0.4) : 0;
    for (int k = 0; k < nItems; ++k) {
      Item it;
      const Product& p = c.pick(c.products);
      const bool falta = c.chance(0.02);
      it.codigo = falta ? "9999999" : p.codigo;
      it.descrip = falta ? "ARTICULO DISCONTINUADO" : p.descrip;
      it.depto = c.chance(0.01) ? 99 : p.depto;
      it.cantid = c.randInt(1, 3);
      if (!falta) c.sold.add(static_cast<std::size_t>(&p - c.products.data()), dia, static_cast<int>(it.cantid));
      it.precU = gratis || c.chance(0.02) ? 0 : p.price;
      if (c.chance(0.04)) {
        // A strip of a box: "@", the box's code, the units in the box from position 10.
        it.bono = "@" + it.codigo + " " + (c.chance(0.1) ? std::string("XX") : std::to_string(c.randInt(1, 3) * 10));
      }
      if (compte == "N2" && c.chance(0.25)) it.descrip = "(N3) " + it.descrip;
      const double bruto = it.precU * it.cantid;
      it.montof = xb::roundNumber(bruto * porc, 2);
      it.cosegu = plan && plan->idCos1 > 0 ? xb::roundNumber(bruto * 0.1, 2) : 0;
      it.neto = it.cantid > 0 ? xb::roundNumber((bruto - it.montof - it.cosegu) / it.cantid, 2) : 0;
      const double tasa = it.depto == 4 ? 10.5 : it.depto == 99 ? 0 : 21;
      it.iva = xb::roundNumber(it.neto * it.cantid * tasa / (100 + tasa), 2);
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
    if (items.empty() && !gratis) nominal = c.amount(100, 3000);  // a sale typed without items
    if (c.chance(0.04)) nominal = xb::roundNumber(nominal + c.amount(0.01, 0.5), 2);  // rounding
    double coseg2 = plan && plan->idCos2 > 0 ? xb::roundNumber(nominal * 0.05, 2) : 0;
    double efecti = xb::roundNumber(nominal - descOs - coseg - coseg2, 2);
    if (efecti < 0) {
      coseg2 = 0;
      efecti = xb::roundNumber(nominal - descOs - coseg, 2);
    }
    if (items.empty()) iva = xb::roundNumber(efecti * 21 / 121, 2);
    const double perIbr = cli && c.chance(0.5) ? xb::roundNumber(efecti * 0.03, 2) : 0;

    enca_->append();
    enca_->setDate("FECHA", dia);
    enca_->set("COMPTE", compte);
    enca_->set("NUMERO", numero);
    enca_->set("PTO_VTA", pto);
    enca_->set("HORAX", hora);
    enca_->set("CAJERO", c.randInt(1, 4));
    enca_->set("VENDEDOR", c.randInt(1, 8));
    enca_->set("NOMINAL", nominal);
    enca_->set("DESC_OS", descOs);
    enca_->set("COSEG", coseg);
    enca_->set("COSEG2", coseg2);
    enca_->set("LIQUIDAC", liquidac);
    enca_->set("EFECTI", efecti);
    enca_->set("CLIENTE", cliente);
    enca_->set("COMPTEX", comptex);
    enca_->set("NU_FISCAL", nuFiscal);
    enca_->set("NFAC", nfac);
    enca_->set("PER_IBR", perIbr);
    enca_->set("IVA", iva);

    for (const auto& it : items) {
      item_->append();
      item_->set("COMPTE", compte);
      item_->set("NUMERO", numero);
      item_->setDate("FECHA", dia);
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

    const bool hayPagos = compte != "PR" && c.chance(compte == "N2" ? 0.2 : 0.45);
    enca_->set("HAYPAGOS", hayPagos ? "S" : "N");
    if (hayPagos && !c.chance(0.02)) pagos(compte, numero, pto, efecti, cli);

    if (compte == "TK" && pto > 0) {
      Cierre& z = cierre_[pto];
      z.ultimoTicket = nuFiscal;
      z.total += efecti + descOs + coseg + coseg2;
      z.iva += iva;
      z.pendiente = true;
    }
    if (c.size <= Size::Small || static_cast<long>(numero) % 400 == 0)
      c.sampleDocs.push_back({compte, static_cast<int>(numero), dia, pto, nominal});
  }

  void pagos(const std::string& compte, double numero, int pto, double efecti, const Customer* cli) {
    Context& c = ctx_;
    const int n = c.randInt(1, 100) <= 70 ? 1 : c.randInt(2, 3);
    std::string desglose, autoriz;
    std::string lote[3], cupon[3], autoriza[3];
    double resto = efecti;
    for (int k = 0; k < n; ++k) {
      const double parte = k == n - 1 ? xb::roundNumber(resto, 2) : xb::roundNumber(resto * c.amount(0.2, 0.7), 2);
      resto -= parte;
      const int r = c.randInt(1, 100);
      if (r <= 35) {
        const double tasa = c.chance(0.3) ? 10 : 0;
        desglose += entradaTarjeta(c.pick(c.cardCodes), xb::roundNumber(parte * (1 + tasa / 100), 2), tasa);
        const int posDig = pto >= 1 && pto <= 3 ? pto : 1;
        autoriz += std::to_string(posDig) + std::to_string(c.randInt(1, 2));
        lote[k] = std::to_string(c.randInt(1, 999));
        cupon[k] = std::to_string(c.randInt(1000, 99999));
        autoriza[k] = std::to_string(c.randInt(100000, 999999));
      } else if (r <= 50 && cli && !cli->cuenta.empty()) {
        desglose += entradaCuenta(cli->cuenta, c.randInt(0, 3), parte);
        autoriz += "  ";
      } else if (r <= 58) {
        desglose += entradaSimple('H', parte);
        autoriz += "  ";
      } else if (r <= 60) {
        desglose += entradaSimple('X', parte);  // a form the export does not know
        autoriz += "  ";
      } else {
        desglose += entradaSimple('C', parte);
        autoriz += "  ";
      }
    }
    pagos_->append();
    pagos_->set("COMPTE", compte);
    pagos_->set("NUMERO", numero);
    pagos_->set("DESGLOSE", desglose);
    pagos_->set("AUTORIZ", autoriz);
    for (int k = 0; k < 3; ++k) {
      const std::string n1 = std::to_string(k + 1);
      pagos_->set("LOTE" + n1, lote[k]);
      pagos_->set("CUPON" + n1, cupon[k]);
      pagos_->set("AUTO" + n1, autoriza[k]);
    }
  }

  // The Z closures of the day: one per point that sold tickets, except the few the
  // printer missed (their tickets go into the next closure) and point 1 on the last day,
  // still open when the export runs.
  void cerrarDia(int32_t dia, bool ultimo) {
    Context& c = ctx_;
    for (int p : c.pointsOfSale) {
      Cierre& z = cierre_[p];
      if (!z.pendiente) continue;
      if ((ultimo && p == 1) || (!ultimo && c.chance(0.07))) continue;
      double total = xb::roundNumber(z.total, 2), iva = xb::roundNumber(z.iva, 2);
      if (c.chance(0.08)) total = xb::roundNumber(total + (c.chance(0.5) ? 1 : -1) * c.amount(0.01, 5), 2);
      if (c.chance(0.05)) iva = xb::roundNumber(iva + c.amount(0.01, 2), 2);
      zeta_->append();
      zeta_->set("PTO_VTA", p);
      zeta_->set("ZETA", ++z.zeta);
      zeta_->set("NUT", z.ultimoTicket);
      zeta_->setDate("FECHA", dia);
      zeta_->set("TOTAL", total);
      zeta_->set("IVA", iva);
      z.total = z.iva = 0;
      z.pendiente = false;
    }
  }

  Context& ctx_;
  std::unique_ptr<TableWriter> enca_, item_, pagos_, zeta_;
  std::map<std::string, double> numeros_;
  std::map<int, double> ticket_, fiscalN1_;
  std::map<int, Cierre> cierre_;
};

}  // namespace

const Structure& salesStructure(const std::string& table) {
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
  ctx.indexBag("compenca", "compenca", {{"compenca", "compte+str(numero,6)", ""}});
  ctx.indexBag("compitem", "compitem", {{"compitem", "compte+str(numero,6)", ""}});
  ctx.indexBag("compitem", "ifecha", {{"ifecha", "fecha", ""}});
  ctx.indexBag("pagos", "pagos", {{"pagos", "compte+str(numero,6)", ""}});
}

void genSales(Context& ctx) { Ventas(ctx).run(); }

}  // namespace mksuite
