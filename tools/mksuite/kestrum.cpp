// The equivalence table trova__x as a pharmacy has it once the equivalence-table program
// has filled it and the accountant has typed the Kestrum codes: a row per insurer, customer
// account and card, cash and current-account form, plus the cheque row the accountant adds
// by hand (the program never adds one) and a row for payments that carry no code. With
// --kestrum every row carries its Kestrum code; without it the table holds only a few
// insurers, as a pharmacy that never ran the program.
#include <cstdio>
#include <string>

#include "tools/mksuite/suite.h"

namespace mksuite {
namespace {

struct Row { std::string tipo, pelago, descrip, descTipo; };

std::string fourDigits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

const char* kindText(char tipo) {
  switch (tipo) {
    case 'O': return "OBRA SOCIAL";
    case 'E': return "CTA. CTE. (Generica)";
    case 'T': return "TARJETA";
    case 'C': return "EFECTIVO";
    case 'U': return "CUENTA CORRIENTE";
    default: return "";
  }
}

std::vector<Row> rows(const Context& ctx) {
  std::vector<Row> v;
  for (const Insurer& e : ctx.insurers) v.push_back({"O", fourDigits(e.id), e.nombre, kindText('O')});
  if (!ctx.kestrum) return {v.begin(), v.begin() + std::min<std::size_t>(2, v.size())};
  for (const Account& a : ctx.accounts) v.push_back({"U", a.cuenta, a.nombre, kindText('U')});
  for (const PaymentForm& f : ctx.paymentForms) {
    if (f.tipof == 'H') v.push_back({"H", f.fpago, f.descf, "CHEQUES"});
    else v.push_back({std::string(1, f.tipof), f.fpago, f.descf, kindText(f.tipof)});
  }
  // Payment entries of an unknown letter reach the totals without a code; the values
  // received are looked up by code alone, so the accountant gives the blank code a row too.
  v.push_back({"X", "", "PAGOS SIN CODIGO", "OTROS"});
  return v;
}

}  // namespace

void genKestrum(Context& ctx) {
  auto t = ctx.createTable("trova__x", interfaceStructure("trova__x"));
  int n = 0;
  for (const Row& r : rows(ctx)) {
    t->append();
    t->set("ID_TIPO", r.tipo);
    t->set("ID_PELAGO", r.pelago);
    t->set("DESCRIP", r.descrip);
    t->set("DESC_TIPO", r.descTipo);
    if (ctx.kestrum) {
      char code[24];
      std::snprintf(code, sizeof code, "1.1.%02d.%04d", r.tipo[0] - 'A', ++n);
      t->set("ID_KESTRUM", code);
    }
  }
  t->close();
}

}  // namespace mksuite
