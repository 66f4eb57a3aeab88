// The field checks: CUIT check digit, document, file number, delivery zone and the
// document-type hint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "customer_fixture.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

class ChecksTest : public CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    openCustomers();
  }
  void set(const char* name, xb::Value v) { xb::memvars().assign(name, std::move(v)); }
  void onRecord(long rec) {
    xb::area().goTo(static_cast<uint32_t>(rec));
    CARGA_CL();
  }
};

TEST_F(ChecksTest, CuitCheckDigit) {
  struct Case {
    xb::Value cuit;
    bool ok;
  } cases[] = {
      {T("20-12345678-6"), true},   // weighted sum 148, remainder 5, digit 6
      {T("20-12345678-7"), false},
      {T("20123456786"), true},
      {N(20123456786), true},        // the same as a number
      {N(20123456787), false},
      {T("20-10000005-0"), true},    // remainder 1: the check digit is 0
      {T("20-10000005-1"), false},
      {T("20-10000013-0"), true},    // remainder 0: 0 as well
      {T("  -        - "), true},    // only the picture's dashes: empty
      {T(""), true},
      {N(0), true},
      {T("00-00000000-0"), true},    // all zeros count as empty
      {T("20-1234567-8"), false},    // ten digits
      {T("201234567861"), false},    // twelve
  };
  for (const Case& c : cases) EXPECT_EQ(VALCUIT(c.cuit), c.ok) << (c.cuit.isText() ? c.cuit.str : "number");
  EXPECT_TRUE(xb::evalText("VALCUIT('20-12345678-6')").log);
  EXPECT_FALSE(xb::evalText("VALCUIT(20123456787)").log);
}

// The demo pharmacy's CUITs, of customers, suppliers, perception rates and GLNs, pass the
// form's check, or editing any of them would keep the cursor in the field; and the GLN list
// finds its supplier's points.
using GeneratedPharmacyCuits = BaseTest;

TEST_F(GeneratedPharmacyCuits, EveryCuitPassesItsCheck) {
  mksuite::Context ctx;
  ctx.dir = dir;
  ctx.seed = 9;
  ctx.size = mksuite::Size::Small;
  ctx.today = xb::julianFromYmd(2025, 1, 20);
  mksuite::genPharmacy(ctx);
  auto cuits = [](const char* table) {
    std::vector<std::string> out;
    xb::useArea(table, "CUITS", /*shared=*/true, /*newArea=*/true);
    for (xb::WorkArea& a = xb::area(); !a.eof(); a.skip())
      if (!xb::alltrim(a.get("CUIT").str).empty()) out.push_back(xb::alltrim(a.get("CUIT").str));
    xb::area().close();
    return out;
  };
  std::set<std::string> suppliers;
  for (const char* table : {"reg_afi", "proveenc", "cuites", "glns"}) {
    const std::vector<std::string> found = cuits(table);
    EXPECT_GE(found.size(), 2u) << table;
    for (const std::string& c : found) EXPECT_TRUE(VALCUIT(T(c.c_str()))) << table << " " << c;
    if (std::string(table) == "proveenc")
      for (std::string c : found) {
        std::erase(c, '-');  // the GLN list seeks the CUIT without its dashes
        suppliers.insert(c);
      }
  }
  for (const std::string& c : cuits("glns")) EXPECT_TRUE(suppliers.count(c)) << "GLN of no supplier: " << c;
}

TEST_F(ChecksTest, DocumentRangeAndDuplicates) {
  onRecord(2);  // LOPEZ, DNI 30111222, VAT position blank (loads as F)
  struct Case {
    const char* tipo;
    const char* documento;
    const char* posicion;
    bool ok;
  } cases[] = {
      {"DNI", "999999     ", "F", false},   {"DNI", "1000000    ", "F", true},
      {"DNI", "99999999   ", "F", true},    {"DNI", "100000000  ", "F", false},
      {"DNI", "999999     ", "I", true},    {"PAS", "5          ", "F", true},
      {"DNI", "30111222   ", "F", true},    // its own document
      {"LE ", "20111222   ", "F", true},    // GARCIA's number under another type
  };
  for (const Case& c : cases) {
    set("TIPO_DOC2", T(c.tipo));
    set("DOCUMENTO2", T(c.documento));
    set("POSICION2", T(c.posicion));
    EXPECT_EQ(OK_DOCU(), c.ok) << c.tipo << c.documento << c.posicion;
  }
  EXPECT_TRUE(keys->tones.empty()) << "no notice for these";
  // GARCIA's document: refused with the notice; the table is back where it stood.
  const int order = xb::area().indexOrd();
  set("TIPO_DOC2", T("DNI"));
  set("DOCUMENTO2", T("20111222   "));
  keys->type({'x'});
  EXPECT_FALSE(OK_DOCU());
  EXPECT_NE(keys->seenWith(12, "Existe Otro Cliente Con Este Documento!"), nullptr);
  EXPECT_EQ(xb::area().recno(), 2u);
  EXPECT_EQ(xb::area().indexOrd(), order);
}

TEST_F(ChecksTest, DocumentCheckOnANewCustomerComesBackToTheNewPosition) {
  cli::goNew();
  CARGA_CL();
  set("DOCUMENTO2", T("40111222   "));
  EXPECT_TRUE(OK_DOCU());
  EXPECT_TRUE(xb::area().eof());
}

TEST_F(ChecksTest, RepeatedFileNumberIsAsked) {
  onRecord(2);
  set("AF_OS32", T("L003           "));
  xb::rt().set.exact = true;
  keys->type({'S'});
  EXPECT_TRUE(OK_LEGAJO());
  EXPECT_NE(keys->seenWith(12, "Existe Otro Cliente Con Este Legajo! Procede Igualmente?"), nullptr);
  EXPECT_FALSE(xb::rt().set.exact);  // left off, whatever it was
  keys->type({'N'});
  EXPECT_FALSE(OK_LEGAJO());
  EXPECT_EQ(xb::area().recno(), 2u);
  onRecord(3);  // its own file number
  keys->seen.clear();
  EXPECT_TRUE(OK_LEGAJO());
  EXPECT_EQ(keys->seenWith(12, "Legajo"), nullptr);
}

// Customers 2 and 4 have no file number: a blank one asks nothing, on an edit or a new
// customer alike.
TEST_F(ChecksTest, BlankFileNumberIsNobodys) {
  for (const bool newCustomer : {false, true}) {
    SCOPED_TRACE(newCustomer ? "new customer" : "customer 2");
    if (newCustomer) {
      cli::goNew();
      CARGA_CL();
    } else {
      onRecord(2);
    }
    set("AF_OS32", T("               "));
    xb::rt().set.exact = true;
    keys->seen.clear();
    keys->type({'N'});  // the answer that would refuse it, were it asked
    EXPECT_TRUE(OK_LEGAJO());
    EXPECT_EQ(keys->seenWith(12, "Legajo"), nullptr);
    EXPECT_FALSE(xb::rt().set.exact);
    EXPECT_EQ(xb::area().eof(), newCustomer);
  }
}

TEST_F(ChecksTest, DeliveryZone) {
  onRecord(2);
  set("ZONA2", xb::Value::number(0, 2, 0));
  EXPECT_TRUE(GET_ZONA());  // TILSEN off: nothing
  EXPECT_EQ(xb::memvars().find("ZONA2")->num, 0);

  setenv("TILSEN", "si", 1);
  EXPECT_TRUE(GET_ZONA());  // without ENVIOS every address is zone 90, accepted at once
  EXPECT_EQ(xb::memvars().find("ZONA2")->num, 90);
  EXPECT_EQ(xb::console().keys().inkey(), 13);

  keys->type({'x'});
  EXPECT_TRUE(GET_ZONA());  // a zone already there: the notice, the zone stays
  EXPECT_NE(keys->seenWith(12, xb::cp850("Debe Poner el Campo en Cero Para el Cálculo Automático de Zona!!!")), nullptr);
  EXPECT_EQ(xb::memvars().find("ZONA2")->num, 90);

  setenv("ENVIOS", "SI", 1);
  std::string calle = "LOS TILOS";
  calle.resize(35, ' ');
  struct Case {
    const char* street;
    double door;
    double zone;
  } cases[] = {{"LOS TILOS", 120, 4}, {"LOS TILOS", 121, 3}, {"LOS TILOS", 1500, 0},
               {"NO EXISTE", 10, 0},  {"RIVADAVIA", 900, 0}, {"SAN MARTIN", 2000, 2}};
  for (const Case& c : cases) {
    std::string s = c.street;
    s.resize(35, ' ');
    set("CALLE2", T(s.c_str()));
    set("PUERTA2", xb::Value::number(c.door, 5, 0));
    set("ZONA2", xb::Value::number(0, 2, 0));
    keys->seen.clear();
    xb::console().keys().clearTypeahead();
    if (c.zone == 0) keys->type({'x'});
    EXPECT_TRUE(GET_ZONA());
    EXPECT_EQ(xb::memvars().find("ZONA2")->num, c.zone) << c.street << " " << c.door;
    EXPECT_EQ(keys->seenWith(12, xb::cp850("Dirección Fuera de Alcance!!!")) != nullptr, c.zone == 0);
    EXPECT_EQ(xb::area().alias(), "REG_AFI");  // back on the customers, calles closed
    EXPECT_EQ(xb::workAreas().selectNumber("calles"), 0);
  }
  unsetenv("TILSEN");
  unsetenv("ENVIOS");
}

TEST_F(ChecksTest, DocumentTypeHintStandsUntilTheFieldIsLeft) {
  xb::console().setColor("W+/B");
  xb::console().say(9, 18, "XXXXXXXXXX");
  const std::string before = xb::console().saveScreen();
  xb::memvars().assign("P_TFP", T(" "));
  EXPECT_TRUE(SACA_TDOC());  // nothing saved yet: nothing to put back
  EXPECT_TRUE(PONE_TDOC());
  EXPECT_EQ(rowText(8, 21, 23), "DNI");
  EXPECT_EQ(rowText(12, 21, 23), "PAS");
  EXPECT_EQ(rowText(13, 21, 23), "DEX");
  EXPECT_EQ(attrAt(7, 19), 0x2Bu);  // INTENSO "BG+/G"
  EXPECT_EQ(xb::console().attr(), 0x1Fu);  // back to NORMAL
  EXPECT_TRUE(SACA_TDOC());
  EXPECT_EQ(xb::console().saveScreen(), before);
}

}  // namespace
}  // namespace tolvo::test
