// The product side of the pharmacy: the full product table, branches and their stocks,
// monthly and daily statistics, active ingredients and the panel's look-up tables. Drawn
// from a stream of its own, so the export's data stay as they were.
#include "tools/mksuite/productos.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "tools/mksuite/own_stream.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace mksuite {
namespace {

constexpr uint64_t kSalt = 707;

struct Branch {
  int id;
  const char* corto;
  const char* dir;  // its own product table, for when there is no CONSOLID.DBF
};
// Branch 5 is this pharmacy (the counter SU); the others keep their tables in folders.
const Branch kBranches[] = {{1, "NOR", "SUC1\\PRODUCTO"}, {5, "CEN", ""}, {8, "SUR", "SUC8\\PRODUCTO"}};

const char* const kPresentaciones[] = {"400 MG X 20", "500 MG X 16", "1 G X 10", "20 MG X 28", "50 MG X 30",
                                       "X 200 ML", "X 1 KG", "X 30", "X 100 G", "GOTAS X 20 ML"};
const char* const kDrogas[] = {"IBUPROFENO", "AMOXICILINA", "PARACETAMOL", "OMEPRAZOL", "LOSARTAN",
                               "ATORVASTATINA", "METFORMINA", "CLONAZEPAM", "DICLOFENAC", "LEVOTIROXINA",
                               "ENALAPRIL", "SALBUTAMOL", "CAFEINA", "CODEINA", "ACIDO ASCORBICO"};
const char* const kLaboratorios[] = {"BAGO", "ROEMMERS", "ELEA", "GADOR", "CASASCO", "RAFFO"};
const char* const kFamilias[] = {"ANALGESICOS", "ANTIBIOTICOS", "CARDIOLOGIA", "DERMATOLOGIA", "NUTRICION"};
const char* const kUnidadesPot[] = {"MG", "G", "ML", "UI", "MCG"};
const char* const kTiposUni[] = {"COMPRIMIDOS", "CAPSULAS", "FRASCOS", "SOBRES", "AMPOLLAS"};
const char* const kFormas[] = {"COMPRIMIDO", "CAPSULA", "JARABE", "CREMA", "GOTAS", "INYECTABLE"};
constexpr char kPsi[] = "00000002346789AS";

std::string pad(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

// The name and the presentation of the export's description, apart.
std::string descripx(const std::string& descrip) {
  for (const char* p : kPresentaciones) {
    const std::string tail = std::string(" ") + p;
    if (descrip.size() > tail.size() && descrip.compare(descrip.size() - tail.size(), tail.size(), tail) == 0) {
      const std::string nombre = descrip.substr(0, descrip.size() - tail.size());
      return pad(nombre, 44) + std::string(24 - std::string(p).size(), ' ') + p;
    }
  }
  return pad(descrip, 68);
}

// ANT_1 .. ANT_12 and VENTAS_MES (a function: producto's structure is asked for by other
// files' static tables too).
const Structure& figureFields() {
  static const Structure s = [] {
    Structure st;
    for (int i = 1; i <= 12; ++i) st.push_back({"ANT_" + std::to_string(i), 'N', 6, 0});
    st.push_back({"VENTAS_MES", 'N', 6, 0});
    return st;
  }();
  return s;
}

// One product's figures in one branch, in the order of figureFields(): ANT_1 .. ANT_12, VENTAS_MES.
using Figures = std::array<int, 13>;

// This pharmacy's figures of product number PRODUCT, from what its items sold: ANT_k the
// calendar month k months before the business date's, VENTAS_MES the business month's days
// up to the business date.
Figures ownFigures(const Context& ctx, std::size_t product) {
  Figures f{};
  for (int k = 1; k <= 12; ++k)
    f[static_cast<std::size_t>(k - 1)] =
        ctx.sold.between(product, monthsBack(ctx.today, k), monthsBack(ctx.today, k - 1));
  f[12] = ctx.sold.between(product, monthsBack(ctx.today, 0), ctx.today + 1);
  return f;
}

// Another branch's figures: its sales are not in this pharmacy's tables.
Figures drawnFigures(Context& ctx) {
  Figures f{};
  for (int& v : f) v = ctx.chance(0.2) ? 0 : ctx.randInt(0, 60);
  return f;
}

void setFigures(TableWriter& t, const Figures& f) {
  for (std::size_t i = 0; i < f.size(); ++i) t.set(figureFields()[i].name, static_cast<double>(f[i]));
}

void lookup(Context& ctx, const std::string& table, const std::string& bag, const std::string& key,
            const FieldDef& code, const FieldDef& name, const char* const* names, int n) {
  auto t = ctx.createTable(table, {code, name});
  for (int i = 0; i < n; ++i) {
    t->append();
    t->set(code.name, static_cast<double>(i + 1));
    t->set(name.name, names[i]);
  }
  t->close();
  ctx.indexBag(table, bag, {{bag, key, ""}});
}

void lookups(Context& ctx) {
  lookup(ctx, "mono", "mono1", "monodroga", {"MONODROGA", 'N', 5}, {"MONO", 'C', 30}, kDrogas, 15);
  lookup(ctx, "nuevadro", "nuevadro", "monodroga", {"MONODROGA", 'N', 5}, {"NOMBRE", 'C', 30}, kDrogas, 15);
  lookup(ctx, "familias", "familia1", "str(familia,5)", {"FAMILIA", 'N', 5}, {"NOMBRE", 'C', 30}, kFamilias, 5);
  lookup(ctx, "laborats", "laborats", "str(labora,4)", {"LABORA", 'N', 4}, {"NOMBRE", 'C', 30}, kLaboratorios, 6);
  lookup(ctx, "upotenci", "upotenc1", "cod_pot", {"COD_POT", 'N', 3}, {"NOMBRE", 'C', 20}, kUnidadesPot, 5);
  lookup(ctx, "tipounid", "tipouni1", "tipo_uni", {"TIPO_UNI", 'N', 3}, {"NOMBRE", 'C', 20}, kTiposUni, 5);
  lookup(ctx, "formas", "formas1", "forma", {"FORMA", 'N', 3}, {"NOMBRE", 'C', 20}, kFormas, 6);
}

struct PanelProduct {
  int codigo2;
  double stReal;
  Figures figures;
};

std::vector<PanelProduct> products(Context& ctx) {
  std::vector<PanelProduct> out;
  auto t = ctx.createTable("producto", productStructure());
  ProductCodeDraw codprod(ctx);
  int n = 0;
  for (const Product& p : ctx.products) {
    ++n;
    // Manual codes below 60000 are the drug database's products; the rest are the
    // pharmacy's own.
    const int codigo2 = n % 7 == 0 ? 60000 + n : n % 11 == 0 ? 0 : 100 + n;
    const double stReal = ctx.randInt(0, 40) + (ctx.chance(0.2) ? 0.5 : 0.0);
    t->append();
    productFields(*t, p);
    t->set("CODIGO2", codigo2);
    t->set("DESCRIPX", descripx(p.descrip));
    const char psi = kPsi[ctx.randInt(0, static_cast<int>(sizeof kPsi) - 2)];
    t->set("PSI", std::string(1, psi));
    t->set("PREFIJO", p.depto == 1 ? "F" : "P");
    t->set("VL", ctx.chance(0.4) ? "S" : ctx.chance(0.5) ? "3" : "4");
    t->set("IMPORTADO", ctx.chance(0.1) ? "S" : "N");
    t->set("MONODROGA", ctx.randInt(1, 15));
    t->set("FAMILIA", xb::strNumber(ctx.randInt(1, 5), 5, 0));
    t->set("LABORA", xb::strNumber(ctx.randInt(1, 6), 4, 0));
    t->set("ULT_RANK", ctx.randInt(0, 500));
    t->setDate("FEC_VIG", ctx.today + ctx.randInt(30, 700));
    t->set("TAMANO", ctx.chance(0.5) ? "GRANDE" : "CHICO");
    t->set("ES_UNICO", ctx.chance(0.2) ? "S" : "N");
    t->set("SECCION", "G" + std::to_string(ctx.randInt(1, 9)));
    // The last sale is the items' (none: empty); the day once drawn here is still drawn, so
    // that the fields after it keep their values.
    ctx.randInt(1, 60);
    const std::size_t index = static_cast<std::size_t>(n - 1);
    if (const int32_t last = ctx.sold.lastDay(index)) t->setDate("ULT_VTA", last);
    t->set("COD_POT", ctx.randInt(1, 5));
    t->set("POTENCIA", std::to_string(ctx.randInt(1, 50) * 10));
    t->set("TIPO_UNI", ctx.randInt(1, 5));
    t->set("UNIDADES", ctx.randInt(1, 60));
    t->set("FORMA", ctx.randInt(1, 6));
    t->set("PUNT_PED", ctx.randInt(1, 10));
    t->set("ST_REPOS", ctx.randInt(1, 5));
    t->set("ST_MAXI", ctx.randInt(10, 90));
    t->set("PREC_VTA", p.price);
    t->set("COSTO", xb::roundNumber(p.price * 0.7, 2));
    t->setDate("FEC_ACTU", ctx.today - ctx.randInt(0, 90));
    t->set("TRAZA", ctx.chance(0.2) ? "S" : "N");
    t->set("TRAZA_F", ctx.chance(0.1) ? "S" : "N");
    t->set("ST_REAL", stReal);
    t->set("CODPROD", codprod.next(p));
    std::string tags;
    if (ctx.chance(0.15)) tags += "COSE:X" + xb::strNumber(ctx.randInt(10, 90), 2, 0) + xb::strNumber(ctx.randInt(10, 90), 2, 0) + "0000 ";
    if (ctx.chance(0.05)) tags += "VOUCH:X" + xb::strNumber(ctx.randInt(10, 90), 2, 0) + "500000 ";
    if (n > 1 && ctx.chance(0.05)) tags += "REF:" + xb::alltrim(ctx.products[n - 2].codigo) + "(0.1)";
    t->set("CODVARX", tags);
    const Figures figures = ownFigures(ctx, index);
    setFigures(*t, figures);
    out.push_back({codigo2, stReal, figures});
  }
  t->close();
  ctx.indexBag("producto", "producto", {{"codigo", "codigo", ""}});
  return out;
}

// The other branches' stock and figures of each product, drawn once and written alike to
// CONSOLID and to the branch's own product table; this pharmacy's come from the panel's
// producto. A product a branch never had is in neither.
struct BranchRow {
  bool held = false;
  double stReal = 0;
  Figures figures{};
};

void branches(Context& ctx, const std::vector<PanelProduct>& panel) {
  auto s = ctx.createTable("sucursal", {{"ID_SUC", 'N', 2}, {"NOM_CORTO", 'C', 3}, {"DIRECTORIO", 'C', 40}});
  for (const Branch& b : kBranches) {
    s->append();
    s->set("ID_SUC", b.id);
    s->set("NOM_CORTO", b.corto);
    s->set("DIRECTORIO", b.dir);
  }
  s->close();
  ctx.indexBag("sucursal", "sucursal", {{"sucursal", "str(id_suc,2)", ""}});

  std::vector<std::vector<BranchRow>> rows;  // [branch][product]
  for (const Branch& b : kBranches) {
    std::vector<BranchRow>& r = rows.emplace_back(ctx.products.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (b.dir[0] == 0) {
        r[i] = {true, panel[i].stReal, panel[i].figures};
      } else if (!ctx.chance(0.1)) {  // a few products a branch never had
        r[i].held = true;
        r[i].stReal = ctx.randInt(0, 30);
        r[i].figures = drawnFigures(ctx);
      }
    }
  }

  auto c = ctx.createTable("CONSOLID", [] {
    Structure st = {{"CODIGO", 'C', 7}, {"ID_SUC", 'N', 2}, {"ST_REAL", 'N', 10, 2}};
    st.insert(st.end(), figureFields().begin(), figureFields().end());
    return st;
  }());
  for (std::size_t i = 0; i < ctx.products.size(); ++i) {
    for (std::size_t k = 0; k < std::size(kBranches); ++k) {
      const BranchRow& r = rows[k][i];
      if (!r.held) continue;
      c->append();
      c->set("CODIGO", ctx.products[i].codigo);
      c->set("ID_SUC", kBranches[k].id);
      c->set("ST_REAL", r.stReal);
      setFigures(*c, r.figures);
    }
  }
  c->close();
  ctx.indexBag("CONSOLID", "consolid", {{"consolid", "codigo+str(id_suc,2)", ""}});

  // Each other branch's own product table, in the folder sucursal names.
  for (std::size_t k = 0; k < std::size(kBranches); ++k) {
    const Branch& b = kBranches[k];
    if (b.dir[0] == 0) continue;
    // The suite writes the folder with backslashes; here it is a folder of the pharmacy's.
    const std::string dir = xb::lower(std::string(b.dir).substr(0, 4));
    std::filesystem::create_directories(ctx.dir / dir);
    const std::string table = dir + "/producto";
    auto t = ctx.createTable(table, productStructure());
    for (std::size_t i = 0; i < ctx.products.size(); ++i) {
      const BranchRow& r = rows[k][i];
      if (!r.held) continue;
      const Product& p = ctx.products[i];
      t->append();
      t->set("CODIGO", p.codigo);
      t->set("DESCRIP", p.descrip);
      t->set("DEPTO", p.depto);
      t->set("ST_REAL", r.stReal);
      setFigures(*t, r.figures);
    }
    t->close();
    ctx.indexBag(table, table, {{"codigo", "codigo", ""}});
  }
}

void statistics(Context& ctx, const std::vector<PanelProduct>& panel) {
  // The monthly statistics of the months before this one, as the month's closing writes
  // them from the same items: a product that sold nothing that month has no record. The
  // oldest of the six is missing, as in a pharmacy that started the statistics five months ago.
  for (int k = 1; k <= 5; ++k) {
    const std::string mes = mmyy(monthsBack(ctx.today, k));
    auto t = ctx.createTable("MEF_" + mes, {{"CODIGO", 'C', 7}, {"CANTID", 'N', 8}, {"IMPORTE", 'N', 12, 2}});
    for (std::size_t i = 0; i < ctx.products.size(); ++i) {
      const int q = panel[i].figures[static_cast<std::size_t>(k - 1)];
      if (q == 0) continue;
      t->append();
      t->set("CODIGO", ctx.products[i].codigo);
      t->set("CANTID", q);
      t->set("IMPORTE", xb::roundNumber(q * ctx.products[i].price, 2));
    }
    t->close();
    ctx.indexBag("MEF_" + mes, "COF_" + mes, {{"COF_" + mes, "codigo", ""}});
  }

  // One record per product and day it sold, from the first day of last month: the days
  // before it live on in the monthly tables (and a year of days would double the
  // generation time of the large pharmacy).
  const int32_t from = std::max(ctx.firstDay, monthsBack(ctx.today, 1));
  auto d = ctx.createTable("day_stat", {{"CODIGO", 'C', 7}, {"FECHA", 'D', 8}, {"CANTID", 'N', 6}});
  for (std::size_t i = 0; i < ctx.products.size(); ++i) {
    for (int32_t day = from; day < ctx.today; ++day) {
      const int q = ctx.sold.on(i, day);
      if (q == 0) continue;
      d->append();
      d->set("CODIGO", ctx.products[i].codigo);
      d->setDate("FECHA", day);
      d->set("CANTID", q);
    }
  }
  d->close();
  ctx.indexBag("day_stat", "day_stat", {{"day_stat", "codigo+dtos(fecha)", ""}});

  // diaria.mem as the suite leaves it with the daily statistics up to date: DIARIA is the
  // last complete day.
  std::string mem(32, '\0');
  mem.replace(0, 6, "DIARIA");
  mem[11] = static_cast<char>(0xC4);
  mem[16] = 1;
  const double jd = ctx.today;
  mem.append(reinterpret_cast<const char*>(&jd), 8);  // little-endian double
  mem += '\x1A';
  ctx.writeFile("diaria.mem", mem);
}

void multiDrugs(Context& ctx, const std::vector<PanelProduct>& panel) {
  auto t = ctx.createTable("multidro", {{"REGISTRO", 'N', 6}, {"MONODROGA", 'N', 5}});
  for (const PanelProduct& p : panel) {
    if (p.codigo2 <= 0 || p.codigo2 >= 60000 || !ctx.chance(0.3)) continue;
    const int n = ctx.randInt(2, 5);
    for (int k = 0; k < n; ++k) {
      t->append();
      t->set("REGISTRO", p.codigo2);
      t->set("MONODROGA", ctx.randInt(1, 15));
    }
  }
  t->close();
  ctx.indexBag("multidro", "multidro", {{"multidro", "registro", ""}});

  auto l = ctx.createTable("lista_8", {{"CODIGO2", 'N', 6}});
  for (const PanelProduct& p : panel) {
    if (p.codigo2 <= 0 || !ctx.chance(0.05)) continue;
    l->append();
    l->set("CODIGO2", p.codigo2);
  }
  l->close();
  ctx.indexBag("lista_8", "lista_8", {{"lista_8", "codigo2", ""}});
}

void priceLog(Context& ctx) {
  auto t = ctx.createTable("log_pre", {{"CODIGO", 'C', 7},     {"VENDEDOR", 'N', 4},    {"FECHA", 'D', 8},
                                       {"HORA", 'C', 8},       {"LISTA", 'C', 2},       {"VENTA_VIE", 'N', 12, 2},
                                       {"VENTA_NUE", 'N', 12, 2}, {"COSTO_VIE", 'N', 12, 2}, {"COSTO_NUE", 'N', 12, 2},
                                       {"MARGEN_VIE", 'N', 7, 2}, {"MARGEN_NUE", 'N', 7, 2}, {"OFE1_VIE", 'N', 12, 2},
                                       {"OFE1_NUE", 'N', 12, 2},  {"OFE2_VIE", 'N', 12, 2},  {"OFE2_NUE", 'N', 12, 2},
                                       {"DET", 'C', 2},        {"DEPTO_VIE", 'N', 4},   {"DEPTO_NUE", 'N', 4}});
  t->close();
}

// compras as the purchase program keeps it, with the supplier of each line in COD_PROV
// (the last purchase on the panel names it). The records keep their order and values, so
// the bags already built on compras stay as they are.
void purchasesWithSupplier(Context& ctx) {
  std::unordered_map<double, std::string> supplier;
  xb::useArea("provemov", "PM_SUP", /*shared=*/false);
  for (xb::WorkArea& a = xb::area(); !a.eof(); a.skip()) supplier[a.get("ID_COMPRA").num] = a.get("CODIGO").str;
  xb::area().close();

  const std::filesystem::path old = ctx.dir / "compras_sin_prov.dbf";
  std::filesystem::rename(ctx.dir / "compras.dbf", old);
  xb::useArea("compras_sin_prov", "CO_OLD", /*shared=*/false);
  std::vector<xb::FieldSpec> fields;
  for (int i = 1; i <= xb::area().fieldCount(); ++i) {
    const xb::FieldInfo& f = xb::area().fieldInfo(i);
    fields.push_back({f.name, f.type, f.len, f.dec});
  }
  xb::area().close();
  fields.push_back({"COD_PROV", 'C', 6, 0});
  xb::dbCreate("compras", fields);
  xb::useArea("compras", "CO_NEW", /*shared=*/false);
  xb::WorkArea& a = xb::area();
  xb::appendFrom(a, "compras_sin_prov");
  for (a.goTop(); !a.eof(); a.skip()) a.put("COD_PROV", xb::Value::text(supplier[a.get("ID_COMPRA").num]));
  a.close();
  std::filesystem::remove(old);
}

}  // namespace

const Structure& productStructure() {
  static const Structure s = [] {
    Structure st = {{"CODIGO", 'C', 7},     {"DESCRIP", 'C', 30},   {"DEPTO", 'N', 4},
                    {"PRECIO", 'N', 12, 2}, {"CODVAR", 'N', 13},    {"CODIGO2", 'N', 6},
                    {"CODVARX", 'C', 60},   {"DESCRIPX", 'C', 68},  {"PSI", 'C', 1},
                    {"PREFIJO", 'C', 1},    {"VL", 'C', 1},         {"IMPORTADO", 'C', 1},
                    {"MONODROGA", 'N', 5},  {"FAMILIA", 'C', 5},    {"LABORA", 'C', 4},
                    {"ULT_RANK", 'N', 5},   {"FEC_VIG", 'D', 8},    {"TAMANO", 'C', 6},
                    {"ES_UNICO", 'C', 1},   {"SECCION", 'C', 4},   {"ULT_VTA", 'D', 8},
                    {"COD_POT", 'N', 3},    {"POTENCIA", 'C', 10},  {"TIPO_UNI", 'N', 3},
                    {"UNIDADES", 'N', 4},   {"FORMA", 'N', 3},      {"PUNT_PED", 'N', 3},
                    {"ST_REPOS", 'N', 3},   {"ST_MAXI", 'N', 3},    {"PREC_VTA", 'N', 12, 2},
                    {"COSTO", 'N', 12, 2},  {"FEC_ACTU", 'D', 8},   {"TRAZA", 'C', 1},
                    {"TRAZA_F", 'C', 1},    {"ST_REAL", 'N', 10, 2},  {"CODPROD", 'C', 13}};
    st.insert(st.end(), figureFields().begin(), figureFields().end());
    return st;
  }();
  return s;
}

void genProductPanel(Context& ctx) {
  OwnStream stream(ctx, kSalt);
  lookups(ctx);
  const std::vector<PanelProduct> panel = products(ctx);
  branches(ctx, panel);
  statistics(ctx, panel);
  multiDrugs(ctx, panel);
  priceLog(ctx);
  purchasesWithSupplier(ctx);
  // The code-ordered bags of the item tables: one product's lines in date order.
  ctx.indexBag("compitem", "compite3", {{"compite3", "codigo+dtos(fecha)", ""}});
  ctx.indexBag("compras", "compras3", {{"compras3", "codigo+dtos(fecha)+hora", ""}});
}

}  // namespace mksuite
