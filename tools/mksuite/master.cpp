// Master data of the pharmacy: settings, counters, VAT rates, departments, products,
// insurers and plans, customers with their current accounts, payment forms, card lot
// closures. Later generators draw on the lists kept in the context.
#include <cstdio>
#include <string>

#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"

namespace mksuite {
namespace {

// Drug names that products() pairs with a packing from the next list to form a product's
// description.
const char* const kDrugs[] = {"IBUPROFENO", "AMOXICILINA", "PARACETAMOL", "OMEPRAZOL", "LOSARTAN",
                               "ATORVASTATINA", "METFORMINA", "CLONAZEPAM", "DICLOFENAC", "LEVOTIROXINA",
                               "ENALAPRIL", "SALBUTAMOL", "CREMA HUMECTANTE", "SHAMPOO", "PROTECTOR SOLAR",
                               "LECHE INICIAL", "PANALES", "ALGODON", "TERMOMETRO", "JERINGA"};
const char* const kPackings[] = {"400 MG X 20", "500 MG X 16", "1 G X 10", "20 MG X 28", "50 MG X 30",
                                       "X 200 ML", "X 1 KG", "X 30", "X 100 G", "GOTAS X 20 ML"};
// Surnames and first names that customers() joins, surname first, into a customer's name.
const char* const kSurnames[] = {"GOMEZ", "RODRIGUEZ", "FERNANDEZ", "LOPEZ", "MARTINEZ", "GARCIA",
                                  "PEREZ", "SANCHEZ", "ROMERO", "SOSA", "TORRES", "ALVAREZ", "RUIZ",
                                  "DIAZ", "BENITEZ", "ACOSTA", "MEDINA", "HERRERA", "SUAREZ", "AGUIRRE"};
const char* const kFirstNames[] = {"JUAN", "MARIA", "CARLOS", "ANA", "JORGE", "LAURA", "LUIS", "SILVIA",
                                "PEDRO", "MARTA", "DIEGO", "PAULA", "NESTOR", "ELENA", "RAUL", "JULIA"};

// Draws one element with ctx.randInt(0, N - 1), treated as inclusive bounds, so every element can
// be drawn. Each call uses one draw from the shared stream, so the order of calls fixes all later
// data for a given seed.
template <class T, std::size_t N>
const T& pickFrom(Context& ctx, const T (&v)[N]) { return v[static_cast<std::size_t>(ctx.randInt(0, N - 1))]; }

// Returns n characters, each from its own draw of 0..9; leading zeros stay, since the result is
// text.
std::string randomDigits(Context& ctx, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + ctx.randInt(0, 9));
  return s;
}

// A bar code of 13 digits whose last digit checks the others (EAN-13: weights 1 and 3 from
// the left); the drawn last digit gives way to it.
double barCode(std::string digits) {
  // DIGITS must hold at least 13 characters. Position 0 has weight 1, position 1 weight 3, and so
  // on. For 779123456789x the sum is 132, 132 % 10 = 2, and the check digit is 8, giving
  // 7791234567898. The outer % 10 turns a sum ending in 0 into digit 0 rather than 10.
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
  digits[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
  return xb::valNumber(digits);
}

// Sets the history window and the document counts by size. For example, Small with --purchases 3
// gives 240 purchase documents and a first day 30 days before today. It must run before any
// generator that reads these counts or firstDay.
void scale(Context& ctx) {
  int days = 6;
  switch (ctx.size) {
    case Size::Tiny: days = 6; ctx.saleDocuments = 48; ctx.purchaseDocuments = 12; ctx.presentations = 4; break;
    case Size::Small: days = 30; ctx.saleDocuments = 600; ctx.purchaseDocuments = 80; ctx.presentations = 12; break;
    case Size::Medium: days = 120; ctx.saleDocuments = 40000; ctx.purchaseDocuments = 2000; ctx.presentations = 60; break;
    case Size::Large: days = 365; ctx.saleDocuments = 400000; ctx.purchaseDocuments = 12000; ctx.presentations = 200; break;
  }
  // purchaseFactor is the --purchases value, which main limits to 1..100.
  ctx.purchaseDocuments *= ctx.purchaseFactor;
  ctx.firstDay = ctx.today - days;
  // Point 7 is left out by the setting trova_pvex; the others are exported.
  ctx.pointsOfSale = {1, 2, 3, 7};
}

// Writes the ini settings, each with PTO 0, so the bag key nombre+str(pto,2) is the name followed
// by " 0".
void settings(Context& ctx) {
  auto t = ctx.createTable("ini", {{"NOMBRE", 'C', 15}, {"PTO", 'N', 2}, {"VALOR", 'C', 40}});
  const std::pair<const char*, const char*> values[] = {
      {"TROVA_TIRA", "S"}, {"TROVA_PVEX", "07"}, {"OBLI_MATRI", ""}, {"Q_T_LIQ", "S"},
      {"PUNT_PE_PART", "1.00"}, {"PUNT_PE_OS", "0.50"}, {"CIERRE_MES", "N"},
      // The intranet's and the drug database's sites: rows the pharmacy fills in; empty, the
      // plan page and the vademecum page are not opened.
      {"INTRANET_URL", ""}, {"ALFABETA_URL", ""}};
  for (const auto& [name, value] : values) {
    t->append();
    t->set("NOMBRE", name);
    t->set("PTO", 0.0);
    t->set("VALOR", value);
  }
  t->close();
  ctx.indexBag("ini", "ini", {{"ini", "nombre+str(pto,2)", ""}});
}

void counters(Context& ctx) {
  // The IM counter holds the day halfway through the history window as a number of the form
  // year*10000 + month*100 + day. For example, month 3 and day 7 of year Y give Y*10000 + 307.
  const xb::Ymd im = xb::ymdFromJulian(ctx.firstDay + (ctx.today - ctx.firstDay) / 2);
  const double fromMi = im.y * 10000.0 + im.m * 100 + im.d;
  auto t = ctx.createTable("numeros", {{"TICO", 'C', 2}, {"NUCOM", 'N', 10}});
  // CL is the number of customers, so counters() must run after customers(), as genMaster orders
  // it.
  const std::pair<const char*, double> values[] = {
      {"TK", 0}, {"N1", 0}, {"CL", static_cast<double>(ctx.customers.size())}, {"SU", 5},
      {"K2", 9}, {"MI", 3}, {"IM", fromMi}, {"PR", 1200}};
  for (const auto& [tico, nucom] : values) {
    t->append();
    t->set("TICO", tico);
    t->set("NUCOM", nucom);
  }
}

void vat(Context& ctx) {
  auto t = ctx.createTable("ivas", {{"TIPO", 'C', 10}, {"VALOR", 'N', 6, 2}});
  // Lower case as some installations typed it: the export compares upper-cased.
  const std::pair<const char*, double> values[] = {{"EXENTO", 0}, {"iva_1", 21}, {"IVA_2", 10.5}};
  for (const auto& [tipo, value] : values) {
    t->append();
    t->set("TIPO", tipo);
    t->set("VALOR", value);
  }
}

// Kept in ctx for later generators. products() draws departments only from 1..5, so department 0
// is in the table but no generated product uses it.
void departments(Context& ctx) {
  ctx.departments = {{0, "VARIOS", 21},     {1, "MEDICAMENTOS", 21}, {2, "PERFUMERIA", 21},
                     {3, "ACCESORIOS", 21}, {4, "LECHES", 10.5},     {5, "VENTA LIBRE", 21}};
  auto t = ctx.createTable("deptos", {{"CODEPTO", 'N', 4}, {"DESDEPTO", 'C', 20}, {"IVA", 'N', 6, 2}});
  for (const auto& d : ctx.departments) {
    t->append();
    t->set("CODEPTO", d.depto);
    t->set("DESDEPTO", d.name);
    t->set("IVA", d.iva);
  }
  t->close();
  ctx.indexBag("deptos", "deptos", {{"deptos", "str(codepto,4)", ""}});
}

void products(Context& ctx) {
  // The product count by size: 60, 300, 3000 or 20000.
  const int n = ctx.size == Size::Tiny ? 60 : ctx.size == Size::Small ? 300 : ctx.size == Size::Medium ? 3000 : 20000;
  auto t = ctx.createTable("producto", {{"CODIGO", 'C', 7}, {"DESCRIP", 'C', 30}, {"DEPTO", 'N', 4},
                                        {"PRECIO", 'N', 12, 2}, {"CODVAR", 'N', 13}});
  for (int i = 1; i <= n; ++i) {
    Product p;
    // Codes step by 7 from 1007. Even the largest, 1000 + 20000*7 = 141000, fits the 7-wide
    // CODIGO, and the codes rise strictly, so none repeat.
    p.codigo = xb::strNumber(1000 + i * 7, 7, 0);
    p.descrip = std::string(pickFrom(ctx, kDrugs)) + " " + pickFrom(ctx, kPackings);
    p.depto = ctx.randInt(1, 5);
    p.price = ctx.amount(80, 25000);
    // The prefix and ten drawn digits make 13. barCode replaces the thirteenth with the check
    // digit, and the result fits the 13-digit CODVAR.
    p.codvar = barCode("779" + randomDigits(ctx, 10));
    t->append();
    // productFields is shared with the panel's product table in productos.cpp, so both tables
    // write the same five base fields from the same Product.
    productFields(*t, p);
    ctx.products.push_back(std::move(p));
  }
  t->close();
  ctx.indexBag("producto", "producto", {{"codigo", "codigo", ""}});
}

void insurers(Context& ctx) {
  ctx.insurers = {{12, "OSDE", 901}, {25, "PAMI", 902}, {7, "IOMA", 903},
                  {40, "SWISS MEDICAL", 901}, {51, "GALENO", 904}, {63, "OSECAC", 0}};
  auto t = ctx.createTable("entidad", {{"ID", 'N', 4}, {"NOMBRE", 'C', 30}, {"ID_MANDATA", 'N', 4}});
  for (const auto& e : ctx.insurers) {
    t->append();
    t->set("ID", e.id);
    t->set("NOMBRE", e.nombre);
    t->set("ID_MANDATA", e.mandataria);
  }
  t->close();
  ctx.indexBag("entidad", "entidad", {{"id", "id", ""}});

  // Plans: some with co-insurers; COSE2 "N" sends the second co-insurance to the PAP-30
  // insurer; plan 9 is the PAP-30 plan itself.
  // The plan type is one letter, matched against the setting q_t_liq: "S" the plans whose
  // prescriptions need the licence number, "P" the PAMI plans, "C" the chronic-care plan.
  ctx.plans = {{1, "OSDE 210", 12, 0, 0, "S", "S"},         {2, "OSDE 310 + IOMA", 12, 7, 63, "N", "S"},
               {3, "PAMI AMBULATORIO", 25, 0, 0, "S", "P"}, {4, "IOMA GENERAL", 7, 0, 0, "S", "S"},
               {5, "SWISS MEDICAL SMG20", 40, 51, 0, "S", "S"}, {6, "GALENO AZUL", 51, 0, 0, "S", "S"},
               {7, "OSECAC 40%", 63, 25, 12, "N", "S"},    {8, "PAMI CRONICOS", 25, 0, 0, "S", "C"},
               {9, "PAMI PAP-30 DIABETES", 25, 0, 0, "S", "P"}};
  auto l = ctx.createTable("liquida", {{"ID_LIQ", 'N', 4}, {"DESCRIP", 'C', 30}, {"TIPO", 'C', 1},
                                       {"ID_ENTI", 'N', 4}, {"ID_COS1", 'N', 4}, {"ID_COS2", 'N', 4},
                                       {"COSE2", 'C', 1}, {"COMEN2", 'C', 30}, {"PORC", 'N', 6, 2}});
  for (const auto& p : ctx.plans) {
    l->append();
    l->set("ID_LIQ", p.num);
    l->set("DESCRIP", p.descrip);
    l->set("TIPO", p.tipo);
    l->set("ID_ENTI", p.idEnti);
    l->set("ID_COS1", p.idCos1);
    l->set("ID_COS2", p.idCos2);
    l->set("COSE2", p.cose2);
    // Only plan 9 carries a second-co-insurance comment.
    l->set("COMEN2", p.num == 9 ? "PLAN PAP-30 INSULINAS" : "");
    // The percentage is 50 for plan 3, 100 for plan 9 (the PAP-30 plan) and 40 for every other
    // plan.
    l->set("PORC", p.num == 3 ? 50.0 : p.num == 9 ? 100.0 : 40.0);
  }
  l->close();
  ctx.indexBag("liquida", "liquida1", {{"liquida1", "str(id_liq,4)", ""}});
}

void customers(Context& ctx) {
  const int n = ctx.size == Size::Tiny ? 20 : ctx.size == Size::Small ? 100 : ctx.size == Size::Medium ? 2000 : 10000;
  auto t = ctx.createTable("reg_afi", customerStructure());
  auto m = ctx.createTable("cta_mad", {{"CUENTA", 'C', 6}, {"ID", 'N', 6}, {"NOMBRE", 'C', 30}});
  auto e = ctx.createTable("cta_enc", {{"CUENTA", 'C', 6}, {"NOMBRE", 'C', 30}});
  for (int i = 1; i <= n; ++i) {
    Customer c;
    c.cliente = i;
    c.nombre = std::string(pickFrom(ctx, kSurnames)) + " " + pickFrom(ctx, kFirstNames);
    // The document number is drawn for every customer, even when no CUIT is built from it, so the
    // number of draws per customer stays fixed up to this point.
    const std::string dni = xb::strNumber(ctx.randInt(10000000, 45000000), 8, 0);
    if (ctx.chance(0.4)) {
      ctx.randInt(0, 9);  // the digit once drawn here, so that the data after it stay as they were
      // The CUIT is "20-", the 8-digit document, "-" and the check digit of the ten digits
      // "20"+dni.
      c.cuit = "20-" + dni + "-" + std::to_string(cuitCheckDigit("20" + dni));
    }
    if (ctx.chance(0.3)) {
      char cuenta[16];
      // The account code is "C" plus five digits. With at most 10000 customers, i % 100000 never
      // wraps, so each account is unique.
      std::snprintf(cuenta, sizeof cuenta, "C%05d", i % 100000);
      c.cuenta = cuenta;
    }
    t->append();
    t->set("CODCLI", i);
    t->set("NOMBRE", c.nombre);
    t->set("DOCUMENTO", dni);
    t->set("CUIT", c.cuit);
    // IBR uses six draws only when the customer has a CUIT, so any change to the CUIT chance moves
    // every later draw.
    t->set("IBR", c.cuit.empty() ? "" : "901-" + randomDigits(ctx, 6));
    t->set("TAR1", ctx.chance(0.2) ? "  3.00" : "");
    t->set("CUENTA", c.cuenta);
    customerDetails(ctx, *t, c);
    if (!c.cuenta.empty()) {
      // Account ids follow the order in which customers receive accounts: 1, 2, 3 and so on. The
      // same account is written to both cta_mad and cta_enc.
      Account a{c.cuenta, static_cast<int>(ctx.accounts.size()) + 1, c.nombre};
      m->append();
      m->set("CUENTA", a.cuenta);
      m->set("ID", a.id);
      m->set("NOMBRE", a.nombre);
      e->append();
      e->set("CUENTA", a.cuenta);
      e->set("NOMBRE", a.nombre);
      ctx.accounts.push_back(a);
    }
    ctx.customers.push_back(std::move(c));
  }
  t->close();
  m->close();
  e->close();
  customerBags(ctx);
  ctx.indexBag("cta_mad", "cta_mad1", {{"cta_mad1", "cuenta", ""}});
}

void paymentForms(Context& ctx) {
  ctx.paymentForms = {{'C', "EFVO", "EFECTIVO"}, {'E', "CC", "CUENTA CORRIENTE"}, {'H', "CHEQ", "CHEQUE"},
                      {'T', "VISA", "VISA"},     {'T', "MAST", "MASTERCARD"},      {'T', "AMEX", "AMERICAN EXPRESS"},
                      {'T', "CABA", "CABAL"},    {'T', "NARA", "NARANJA"}};
  // The card codes repeat the FPAGO codes of the 'T' payment forms, in the same order.
  ctx.cardCodes = {"VISA", "MAST", "AMEX", "CABA", "NARA"};
  auto t = ctx.createTable("fpago", {{"TIPOF", 'C', 1}, {"FPAGO", 'C', 4}, {"DESCF", 'C', 20}});
  for (const auto& f : ctx.paymentForms) {
    t->append();
    t->set("TIPOF", std::string(1, f.tipof));
    t->set("FPAGO", f.fpago);
    t->set("DESCF", f.descf);
  }
  // Card lot closures: the point-of-sale digit and the closure digit give the terminal.
  auto c = ctx.createTable("cie_lote", {{"POS", 'N', 1}, {"CIE_ACTUAL", 'N', 1}, {"TERMINAL", 'N', 8}});
  // Three points of sale with two closures each give six rows. The terminal is 45000000 + pos*100
  // + cie, so pos 2 with closure 1 gives 45000201.
  for (int pos = 1; pos <= 3; ++pos) {
    for (int cie = 1; cie <= 2; ++cie) {
      c->append();
      c->set("POS", pos);
      c->set("CIE_ACTUAL", cie);
      c->set("TERMINAL", 45000000 + pos * 100 + cie);
    }
  }
}

}  // namespace

int cuitCheckDigit(std::string_view cuit) {
  // Non-digits such as the dashes are skipped, and only the first ten digits count. For example,
  // "2012345678" weighs to 148, and 148 % 11 = 5 gives check digit 6. A remainder of 0 or 1 gives
  // 0.
  constexpr int kWeights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0, n = 0;
  for (char c : cuit) {
    if (c < '0' || c > '9') continue;
    if (n == 10) break;
    sum += (c - '0') * kWeights[n++];
  }
  const int r = sum % 11;
  return r <= 1 ? 0 : 11 - r;
}

// Writes into the current record, so the caller must append one first.
void productFields(TableWriter& t, const Product& p) {
  t.set("CODIGO", p.codigo);
  t.set("DESCRIP", p.descrip);
  t.set("DEPTO", p.depto);
  t.set("PRECIO", p.price);
  t.set("CODVAR", p.codvar);
}

// The order matters twice. scale sets the counts and firstDay that later steps read, and counters
// needs the customer count. Because every step draws from one stream in sequence, reordering the
// steps changes all data generated after the moved step for the same seed.
void genMaster(Context& ctx) {
  scale(ctx);
  settings(ctx);
  vat(ctx);
  departments(ctx);
  products(ctx);
  insurers(ctx);
  customers(ctx);
  counters(ctx);
  paymentForms(ctx);
  // The export only tests that the Kestrum template is there.
  if (ctx.kestrum) ctx.writeFile("kstrcmpo.xls", "PLANTILLA KESTRUM COMPRAS\r\n");
}

}  // namespace mksuite
