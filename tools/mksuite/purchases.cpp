// Supplier documents (provemov) with their suppliers (proveenc) and item lines (compras):
// every document type the export takes and some it leaves out, zero totals, credit notes,
// a supplier missing from the register, codes typed in lower case, documents without lines,
// repeated products and products missing from the product table.
#include <cstdio>
#include <string>

#include "tools/mksuite/own_stream.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/numeric.h"

namespace mksuite {
namespace {

// CUITs with their right check digit, most written with dashes as the suite's form types them.
const Supplier kSuppliers[] = {
    {"DROG01", "DROGUERIA DEL SUD S.A.", "30-50001234-6"},
    {"DROG02", "MONROE AMERICANA S.A.", "30-51112223-2"},
    {"DROG03", "DISTRIBUIDORA NORTE SRL", "30712345671"},
    {"PERF01", "PERFUMERIA CENTRAL SA", "30-60066000-0"},
    {"ACC001", "ORTOPEDIA ACCESORIOS SRL", "33-70707070-1"},
};
// Written on documents but missing from proveenc: NOM_PROV and CUIT stay blank.
constexpr const char* kUnknownSupplier = "XXX999";

// The types the export takes, and two it does not ("TK" a ticket, "RM" a delivery note).
const char* const kTipos[] = {"FA", "FB", "FC", "NA", "NB", "NC", "CA", "CB", "CC", "RE", "RI"};
const char* const kOtherTipos[] = {"TK", "RM"};

constexpr int kPercepciones = 27;  // PIB1 .. PIB27

Structure provemovStructure() {
  Structure s = {{"FEC_REAL", 'D', 8},  {"TIPO", 'C', 2},      {"IMPORTE", 'N', 12, 2},
                 {"ID_COMPRA", 'N', 6}, {"NUMERO", 'C', 13},   {"CODIGO", 'C', 6},
                 {"TIPOGASTOX", 'N', 2}, {"GRAVADO", 'N', 12, 2}, {"EXENTO", 'N', 12, 2},
                 {"IVA", 'N', 12, 2},   {"IVA2", 'N', 12, 2},  {"IVA3337", 'N', 12, 2},
                 {"IB", 'N', 12, 2},    {"IBP", 'N', 12, 2},   {"IB1", 'N', 12, 2},
                 {"IB2", 'N', 12, 2},   {"DESCUENTO", 'N', 12, 2}, {"FECHA", 'D', 8},
                 {"FECHAX", 'D', 8},    {"ID_SUC_ORI", 'N', 4}, {"TIP_COM_RE", 'C', 2},
                 {"NUM_COM_RE", 'C', 13}};
  for (int i = 1; i <= kPercepciones; ++i) s.push_back({"PIB" + std::to_string(i), 'N', 12, 2});
  return s;
}

struct Doc {
  int32_t fecha = 0;
  std::string tipo;
  std::string codigo;
  double importe = 0;
  int lines = 0;         // item lines to write
  bool repeat = false;   // the first product twice
  bool missingProduct = false;
  int gasto = 1;
  bool noFechax = false;
  bool negative = false;  // an adjustment typed with a minus sign
};

std::string numeroDoc(Context& ctx, bool dash) {
  char b[32];
  const int pv = ctx.randInt(1, 30), n = ctx.randInt(1, 99999999);
  if (dash) std::snprintf(b, sizeof b, "%04d-%08d", pv, n);
  else std::snprintf(b, sizeof b, "%04d%08d", pv, n);
  return b;
}

// The documents every directory holds, whatever its size, so that each rule has a case.
std::vector<Doc> fixedDocs(Context& ctx) {
  const int32_t d0 = ctx.firstDay, last = ctx.today - 1;
  std::vector<Doc> v;
  auto add = [&](int32_t f, const char* tipo, const char* cod, double imp, int lines) {
    Doc d; d.fecha = f; d.tipo = tipo; d.codigo = cod; d.importe = imp; d.lines = lines;
    v.push_back(d);
    return &v.back();
  };
  add(d0 - 2, "FA", "DROG01", 1500, 2);               // before the period
  add(d0, "FA", "DROG01", 12000.5, 3)->repeat = true; // first day, a product twice
  add(d0, "TK", "DROG02", 800, 1);                    // a type the export leaves out
  add(d0 + 1, "FB", "drog02", 950.25, 2);             // supplier code in lower case
  add(d0 + 1, "NC", "DROG03", 300, 1);                // credit note, stored positive
  add(d0 + 1, "FA", kUnknownSupplier, 420, 1);        // supplier missing from proveenc
  add(d0 + 2, "FC", "PERF01", 0, 1);                  // zero total: kept only with QVA
  add(d0 + 2, "FA", "ACC001", 2300, 2)->gasto = 4;    // accessories
  add(d0 + 2, "RE", "DROG01", 55.1, 0);               // no item lines
  add(d0 + 3, "RI", "DROG02", 12.3, 0)->negative = true;
  add(d0 + 3, "FA", "DROG03", 640, 1)->missingProduct = true;
  add(d0 + 3, "RM", "DROG01", 700, 1);
  add(d0 + 3, "CC", "DROG02", 99.99, 1)->noFechax = true;
  add(last, "FA", "DROG01", 5100, 2);                 // last day of the period
  add(last + 1, "FA", "DROG01", 6100, 1);             // after the period
  return v;
}

}  // namespace

void genPurchases(Context& ctx) {
  OwnStream stream(ctx, 101);
  auto pe = ctx.createTable("proveenc", {{"CODIGO", 'C', 6}, {"NOMBRE", 'C', 30}, {"CUIT", 'C', 13}});
  for (const auto& s : kSuppliers) {
    pe->append();
    pe->set("CODIGO", s.codigo);
    pe->set("NOMBRE", s.nombre);
    pe->set("CUIT", s.cuit);
    ctx.suppliers.push_back(s);
  }
  pe->close();
  ctx.indexBag("proveenc", "proveenc", {{"proveenc", "upper(codigo)", ""}});

  std::vector<Doc> docs = fixedDocs(ctx);
  const int32_t days = std::max(1, ctx.today - ctx.firstDay);
  for (int i = 0; i < ctx.purchaseDocuments; ++i) {
    Doc d;
    d.fecha = ctx.firstDay + ctx.randInt(0, days - 1);
    d.tipo = ctx.chance(0.05) ? kOtherTipos[ctx.randInt(0, 1)] : kTipos[ctx.randInt(0, 10)];
    d.codigo = kSuppliers[ctx.randInt(0, 4)].codigo;
    d.importe = ctx.chance(0.05) ? 0 : ctx.amount(50, 90000);
    d.lines = ctx.randInt(0, 6);
    d.repeat = ctx.chance(0.1);
    d.gasto = ctx.chance(0.2) ? 4 : 1;
    docs.push_back(d);
  }

  auto pm = ctx.createTable("provemov", provemovStructure());
  auto co = ctx.createTable("compras", {{"ID_COMPRA", 'N', 6}, {"FECHA", 'D', 8}, {"HORA", 'C', 8},
                                        {"CODIGO", 'C', 7}, {"PRECIO", 'N', 12, 2}, {"COSTO", 'N', 12, 2},
                                        {"CANTIDAD", 'N', 8}, {"ID_CONCEPT", 'N', 4}, {"VENDEDOR", 'N', 4}});
  int id = 0;
  for (const Doc& d : docs) {
    ++id;
    const double sign = d.negative ? -1 : 1;
    const double gravado = xb::roundNumber(d.importe / 1.21 * 0.9, 2);
    const double iva = xb::roundNumber(gravado * 0.21, 2);
    const double exento = xb::roundNumber(d.importe - gravado - iva, 2);
    pm->append();
    pm->setDate("FEC_REAL", d.fecha);
    pm->set("TIPO", d.tipo);
    pm->set("IMPORTE", sign * d.importe);
    pm->set("ID_COMPRA", id);
    pm->set("NUMERO", numeroDoc(ctx, id % 2 == 0));
    pm->set("CODIGO", d.codigo);
    pm->set("TIPOGASTOX", d.gasto);
    pm->set("GRAVADO", sign * gravado);
    pm->set("EXENTO", sign * exento);
    pm->set("IVA", sign * iva);
    pm->set("IVA2", ctx.chance(0.3) ? xb::roundNumber(gravado * 0.05, 2) : 0.0);
    pm->set("IVA3337", ctx.chance(0.1) ? xb::roundNumber(gravado * 0.03, 2) : 0.0);
    pm->set("IB", xb::roundNumber(gravado * 0.015, 2));
    pm->set("IBP", ctx.chance(0.2) ? xb::roundNumber(gravado * 0.01, 2) : 0.0);
    pm->set("IB1", ctx.chance(0.4) ? xb::roundNumber(gravado * 0.03, 2) : 0.0);
    pm->set("IB2", ctx.chance(0.1) ? xb::roundNumber(gravado * 0.02, 2) : 0.0);
    pm->set("DESCUENTO", ctx.chance(0.3) ? xb::roundNumber(d.importe * 0.02, 2) : 0.0);
    pm->setDate("FECHA", d.fecha + ctx.randInt(0, 3));
    if (!d.noFechax) pm->setDate("FECHAX", d.fecha - ctx.randInt(0, 5));
    pm->set("ID_SUC_ORI", ctx.chance(0.1) ? 2.0 : 0.0);
    if (d.tipo[0] == 'N' || d.tipo[0] == 'C') {
      pm->set("TIP_COM_RE", "FA");
      pm->set("NUM_COM_RE", numeroDoc(ctx, true));
    }
    // A few perceptions per document, among them the Entre Rios one (PIB8).
    for (int k = 0; k < 3; ++k) {
      const int pib = k == 0 && id % 3 == 0 ? 8 : ctx.randInt(1, kPercepciones);
      pm->set("PIB" + std::to_string(pib), sign * xb::roundNumber(gravado * 0.01 * (k + 1), 2));
    }

    for (int l = 0; l < d.lines; ++l) {
      const Product& p = (d.repeat && l == 1) ? ctx.products.front()
                         : l == 0             ? ctx.products.front()
                                              : ctx.pick(ctx.products);
      co->append();
      co->set("ID_COMPRA", id);
      co->setDate("FECHA", d.fecha);
      char hora[16];
      std::snprintf(hora, sizeof hora, "%02d:%02d:00", ctx.randInt(8, 20), ctx.randInt(0, 59));
      co->set("HORA", hora);
      co->set("CODIGO", d.missingProduct ? std::string("9999999") : p.codigo);
      co->set("PRECIO", p.price);
      co->set("COSTO", xb::roundNumber(p.price * 0.7, 2));
      co->set("CANTIDAD", ctx.randInt(1, 24));
      co->set("ID_CONCEPT", ctx.randInt(0, 3));
      co->set("VENDEDOR", ctx.randInt(1, 9));
    }
  }
  pm->close();
  co->close();
  ctx.indexBag("provemov", "provemo6", {{"provemo6", "fec_real", ""}});
  ctx.indexBag("compras", "compras5", {{"compras5", "str(id_compra,6)", ""}});
}

}  // namespace mksuite
