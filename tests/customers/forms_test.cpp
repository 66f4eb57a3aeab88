// The three forms: every label and entry field where the layout puts it, in its colour, with
// the entry fields in the layout's order; the card field only where the table has the card.
#include <gtest/gtest.h>

#include "customer_fixture.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/panza.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

class FormsTest : public CustomerTest {
 protected:
  // Draws layout MODO over record REC with the register's colour; returns the entry fields.
  xb::ui::GetList draw(char modo, long rec = 1) {
    openCustomers();
    xb::area().goTo(static_cast<uint32_t>(rec));
    CARGA_CL();
    xb::console().setColor("W+/B");
    xb::console().cls();
    if (modo == '0') PANZA5();
    else if (modo == '1') PANZA55();
    else PANZA56();
    return *xb::ui::saveGets();
  }
  static const xb::ui::Get* find(const xb::ui::GetList& gets, const std::string& name) {
    for (const auto& g : gets)
      if (g->name() == name) return g.get();
    return nullptr;
  }
};

// The layout tables against the screen: each entry field on its row, one blank column after
// its label, in the order of the table; each text where its table puts it.
TEST_F(FormsTest, EveryLayoutItemStandsWhereItsTableSays) {
  for (char modo : {'0', '1', '2'}) {
    SCOPED_TRACE(std::string(1, modo));
    const xb::ui::GetList gets = draw(modo);
    std::size_t next = 0;
    for (const FormItem& it : cli::layout(modo)) {
      const std::string label(it.label);
      if (it.var.empty()) {
        EXPECT_NE(rowText(it.row).find(label), std::string::npos) << label;
        if (!it.col.after) {
          EXPECT_EQ(rowText(it.row, it.col.n, it.col.n + static_cast<int>(label.size()) - 1), label);
        }
        continue;
      }
      ASSERT_LT(next, gets.size());
      const xb::ui::Get& g = *gets[next++];
      EXPECT_EQ(g.name(), it.var);
      EXPECT_EQ(g.row(), it.row);
      if (!label.empty()) {
        EXPECT_EQ(rowText(it.row, g.col() - 1 - static_cast<int>(label.size()), g.col() - 2), label) << it.var;
        EXPECT_EQ(charAt(it.row, g.col() - 1), unsigned(' '));
      }
      if (!it.col.after) {
        EXPECT_EQ(g.col() - (label.empty() ? 0 : static_cast<int>(label.size()) + 1), it.col.n);
      }
    }
    EXPECT_EQ(next, gets.size());
    xb::closeAll();
  }
}

TEST_F(FormsTest, FullFormPositionsAndColours) {
  const xb::ui::GetList gets = draw('0');
  EXPECT_EQ(gets.size(), 36u);
  EXPECT_EQ(rowText(2, 2, 9), "Apellido");
  EXPECT_EQ(find(gets, "NOM_AFI2")->col(), 11);
  EXPECT_EQ(rowText(2, 43, 48), "Nombre");
  EXPECT_EQ(find(gets, "NOM_AFI3")->col(), 50);
  EXPECT_EQ(find(gets, "PUERTA2")->col(), 39);
  EXPECT_EQ(find(gets, "ZONA2")->col(), 67);
  EXPECT_EQ(find(gets, "TEL2")->width(), 15);
  EXPECT_EQ(find(gets, "CUIT2")->col(), 13);
  EXPECT_EQ(find(gets, "CUIT2")->width(), 13);
  EXPECT_EQ(rowText(16, 64, 71), "<-Legajo");
  EXPECT_EQ(rowText(17, 40, 63), "Puntos Acumulados (F4): ");
  EXPECT_EQ(rowText(17, 64, 72), "      150");
  EXPECT_EQ(rowText(21, 2, 14), "Codigo      1");
  EXPECT_EQ(rowText(21, 18, 30), "Alta " + xb::dtoc(xb::julianFromYmd(2019, 5, 2), xb::rt().set));
  EXPECT_NE(rowText(21).find("Vendedor Alta: 003"), std::string::npos);
  EXPECT_EQ(rowText(23, 2, 14), xb::cp850("Calificación "));
  EXPECT_NE(find(gets, "TAR_AFINI2"), nullptr);
  EXPECT_EQ(attrAt(2, 2), 0x1Au);    // "g+/b"
  EXPECT_EQ(attrAt(7, 2), 0x1Fu);    // no colour of its own: NORMAL
  EXPECT_EQ(attrAt(19, 2), 0x1Cu);   // "r+/b"
  EXPECT_EQ(attrAt(21, 2), 0x1Eu);   // "gr+/b"
  EXPECT_EQ(attrAt(23, 2), 0x1Bu);   // "bg+/b"
  EXPECT_EQ(xb::console().attr(), 0x1Fu);
}

TEST_F(FormsTest, ShortAndFiscalForms) {
  xb::ui::GetList gets = draw('2');
  EXPECT_EQ(find(gets, "TEL2")->width(), 20);  // not cut to 15 here
  EXPECT_EQ(find(gets, "TAR22P"), nullptr);    // points shown, not edited
  EXPECT_EQ(rowText(20, 2, 26), "Puntos x Peso Part. 1.00 ");
  EXPECT_EQ(rowText(15, 2, 17), "Tarjeta Afinidad");
  EXPECT_EQ(rowText(18, 27, 39), "Alta " + xb::dtoc(xb::julianFromYmd(2019, 5, 2), xb::rt().set));
  xb::closeAll();
  gets = draw('1');
  EXPECT_EQ(gets.size(), 7u);
  EXPECT_EQ(find(gets, "MAIL2"), nullptr);
  EXPECT_EQ(rowText(12, 2, 14), "Codigo      1");
}

TEST_F(FormsTest, WithoutTheCardFieldItsItemsAreLeftOut) {
  makeCustomers(sample(), /*withCard=*/false);
  xb::ui::GetList gets = draw('0');
  EXPECT_EQ(gets.size(), 35u);
  EXPECT_EQ(find(gets, "TAR_AFINI2"), nullptr);
  EXPECT_EQ(rowText(18).find("Tarjeta"), std::string::npos);
  xb::closeAll();
  gets = draw('2');
  EXPECT_EQ(xb::rtrim(rowText(15)), "");
}

}  // namespace
}  // namespace tolvo::test
