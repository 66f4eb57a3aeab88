/*
 * Builds the customer tables every customer test starts from. SetUp generates the suite tables,
 * fixes the business date, writes the ini points table and the counter, then writes the sample
 * customers with their order bags. The read helpers switch to area 0, open their table under their
 * own alias, close it and reselect the caller's area, so a test can check stored data between its
 * own steps. expectBagsInStep walks every attached order, checking that keys come out sorted and
 * that each record is found by its own key.
 */
#include "customer_fixture.h"

#include "xbase/core/numeric.h"

#include <cstdlib>

#include "tolvo/base/base.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {

// Routines are registered before any test evaluates them, and TILSEN and ENVIOS are cleared so the
// zone check starts switched off.
void CustomerTest::SetUp() {
  BaseTest::SetUp();
  registerCustomerRoutines();
  unsetenv("TILSEN");
  unsetenv("ENVIOS");
  const Host& h = host();
  h.NORMAL = "W+/B";
  h.REVERSO = "B/W";
  h.INTENSO = "BG+/G";
  h.VDDR = 1;  // the manager: every task
  h.ARCH_FECHA = "fecha";
  mksuite::Context ctx;
  ctx.dir = dir;
  ctx.today = xb::today();
  mksuite::genCustomers(ctx);  // calles, acceso, acceso2, fecha
  // The fecha table genCustomers wrote is replaced with one holding 2020-03-15, so tests do not
  // depend on today's date.
  businessDay = xb::julianFromYmd(2020, 3, 15);
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{xb::Value::date(businessDay)}});
  // The two values, 2 and 1, are the points per peso a card customer's TAR2 receives in the buffer
  // tests.
  makeTable("ini", {{"NOMBRE", 'C', 15, 0}, {"PTO", 'N', 2, 0}, {"VALOR", 'C', 40, 0}},
            {{T("PUNT_PE_PART"), N(0), T("2")}, {T("PUNT_PE_OS"), N(0), T("1")}});
  // The key pads NOMBRE to 15 places and adds PTO in 2, e.g. "PUNT_PE_PART" plus three blanks plus
  // " 0".
  makeIndex("ini", "nombre+str(pto,2)", "ini", "ini");
  setCounter(100);
  makeCustomers(sample());
}

// Fields a customer does not name stay as default values. Customer 2 has no comma in its name, no
// VAT position and no file number; customer 4 has code 0.
std::vector<Customer> CustomerTest::sample() {
  return {
      {{"CODCLI", N(1)}, {"NOMBRE", T("GARCIA, JUAN")}, {"TIPO_DOC", T("DNI")}, {"DOCUMENTO", T("20111222")},
       {"POSICION", T("F")}, {"DIR", T("SAN MARTIN 100")}, {"TEL", T("4111")}, {"AF_OS3", T("L001")},
       {"TAR_AFINI", T("6042000000000001")}, {"NUMTAR2", T("      150")}, {"OCUPACION", T("DOCENTE          003")},
       {"TAR2", T("1.00 0.50 ")}, {"FEC_ALTA", D(2019, 5, 2)}},
      {{"CODCLI", N(2)}, {"NOMBRE", T("LOPEZ ANA")}, {"TIPO_DOC", T("DNI")}, {"DOCUMENTO", T("30111222")},
       {"DIR", T("BELGRANO 20")}, {"TEL", T("4222")}},
      {{"CODCLI", N(3)}, {"NOMBRE", T("TORRES, LUIS")}, {"TIPO_DOC", T("DNI")}, {"DOCUMENTO", T("25111222")},
       {"TIMBRE", T("NOTOCAR")}, {"AF_OS3", T("L003")}, {"DIR", T("MITRE 300")}, {"TEL", T("4333")}},
      {{"CODCLI", N(0)}, {"NOMBRE", T("SIN NUMERO, ALGUIEN")}, {"TIPO_DOC", T("PAS")}, {"DOCUMENTO", T("77")}},
  };
}

// Rows are built by name: a name not in the structure is dropped, and TAR_AFINI is left out
// entirely when withCard is false.
void CustomerTest::makeCustomers(const std::vector<Customer>& customers, bool withCard) {
  std::vector<xb::FieldSpec> fields;
  for (const mksuite::FieldDef& f : mksuite::customerStructure())
    if (withCard || f.name != "TAR_AFINI") fields.push_back({f.name, f.type, f.len, f.dec});
  std::vector<std::vector<xb::Value>> rows;
  for (const Customer& c : customers) {
    std::vector<xb::Value> row(fields.size());
    for (const auto& [name, value] : c)
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) row[i] = value;
    rows.push_back(row);
  }
  // Old bags reg_afi1 to reg_afi8 are removed so that none built for an earlier structure stays
  // next to the new table.
  for (int i = 1; i <= 8; ++i) std::remove(("reg_afi" + std::to_string(i) + ".cdx").c_str());
  makeTable("reg_afi", fields, rows);
  if (withCard) {
    mksuite::Context ctx;
    ctx.dir = dir;
    mksuite::customerBags(ctx);
    return;
  }
  // Without the card field the bags are built here, seven of them, with no reg_afi7.
  const std::pair<const char*, const char*> bags[] = {
      {"reg_afi2", "upper(nombre)"}, {"reg_afi4", "codcli"}, {"reg_afi1", "upper(dir)"},
      {"reg_afi3", "upper(tel)"},    {"reg_afi5", "upper(af_os3)"}, {"reg_afi6", "str(zona,2)"},
      {"reg_afi8", "tipo_doc+documento"}};
  for (const auto& [bag, key] : bags) makeIndex("reg_afi", key, bag, bag);
}

void CustomerTest::openCustomers(int area) {
  xb::select(area);
  xb::useArea("reg_afi", {}, /*shared=*/true, false);
  cli::attachBags();
}

// With present false there is no CL row, and counter then reports -1.
void CustomerTest::setCounter(double cl, bool present) {
  std::vector<std::vector<xb::Value>> rows = {{T("TK"), N(5)}};
  if (present) rows.push_back({T("CL"), N(cl)});
  makeTable("numeros", {{"TICO", 'C', 2, 0}, {"NUCOM", 'N', 10, 0}}, rows);
}

double CustomerTest::counter() {
  const int caller = xb::workAreas().currentNumber();
  xb::select(0);
  xb::useArea("numeros", "CNT", true, false);
  double n = -1;
  // When CL appears more than once, the last row read wins.
  for (xb::area().goTop(); !xb::area().eof(); xb::area().skip())
    if (xb::area().get("TICO").str == "CL") n = xb::area().get("NUCOM").num;
  xb::area().close();
  xb::select(caller);
  return n;
}

xb::Value CustomerTest::stored(long rec, const std::string& field) {
  const int caller = xb::workAreas().currentNumber();
  xb::select(0);
  xb::useArea("reg_afi", "CHECK", true, false);
  xb::area().goTo(static_cast<uint32_t>(rec));
  xb::Value v = xb::area().get(field);
  xb::area().close();
  xb::select(caller);
  return v;
}

long CustomerTest::records() {
  const int caller = xb::workAreas().currentNumber();
  xb::select(0);
  xb::useArea("reg_afi", "CHECK", true, false);
  const long n = xb::area().lastRec();
  xb::area().close();
  xb::select(caller);
  return n;
}

void CustomerTest::expectBagsInStep() {
  const int caller = xb::workAreas().currentNumber();
  // With deleted off every record is walked, and with softseek off a seek only succeeds on the
  // exact key; both settings are restored at the end.
  const bool deleted = xb::rt().set.deleted, soft = xb::rt().set.softseek;
  xb::rt().set.deleted = false;
  xb::rt().set.softseek = false;
  xb::select(0);
  xb::useArea("reg_afi", "CHECK", true, false);
  const int area = xb::workAreas().currentNumber();
  cli::attachBags();
  xb::WorkArea& a = xb::area();
  const long n = a.lastRec();
  for (int o = 1; o <= a.ordCount(); ++o) {
    SCOPED_TRACE(a.ordBagName(o));
    a.setOrder(o);
    const xb::Expr key = xb::Expr::compileFor(a.ordKey(o), area);
    long walked = 0;
    std::string previous;
    for (a.goTop(); !a.eof(); a.skip()) {
      ++walked;
      const xb::Value k = key.eval();
      // Numbers are compared as text 20 places wide.
      const std::string text = k.isNumber() ? xb::strNumber(k.num, 20, 4) : k.str;
      EXPECT_LE(previous, text) << "record " << a.recno() << " out of order";
      previous = text;
    }
    // A walk shorter than lastRec means some record is missing from this order.
    EXPECT_EQ(walked, n);
    for (long r = 1; r <= n; ++r) {
      a.goTo(static_cast<uint32_t>(r));
      const xb::Value k = key.eval();
      EXPECT_TRUE(a.seek(k)) << "record " << r << " not found by its key";
    }
  }
  a.close();
  xb::select(caller);
  xb::rt().set.deleted = deleted;
  xb::rt().set.softseek = soft;
}

}  // namespace tolvo::test
