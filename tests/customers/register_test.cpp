// The register driven by keys: a new customer, edits and their questions, orders and
// searches, deletion, points, the register as a guest of a sale screen, and the saves that
// meet another workstation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>


#include "customer_fixture.h"
#include "second_process.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "xbase/core/date.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

namespace k {
constexpr int Enter = 13, Esc = 27, Ins = 22, Del = 7, PgUp = 18, PgDn = 3, Home = 1, End = 6, F2 = -1,
              F3 = -2, F4 = -3, F5 = -4, F8 = -7, F10 = -9;
}

class RegisterTest : public CustomerTest {
 protected:
  void type(std::initializer_list<int> codes) { keys->type(codes); }
  void text(const char* s) { keys->typeText(s); }
  // The hint row of every screen the register waited on, in order, without repeats.
  std::vector<std::string> hintsSeen() {
    std::vector<std::string> out;
    for (const auto& s : keys->seen) {
      const std::string h = xb::rtrim(s.rowText(1, 47, 73));
      if (!h.empty() && (out.empty() || out.back() != h)) out.push_back(h);
    }
    return out;
  }
  bool asked(const char* question) { return keys->seenWith(12, xb::cp850(question)) != nullptr; }
};

TEST_F(RegisterTest, NewCustomerIsNumberedDatedSignedAndFoundByEveryOrder) {
  host().VDDR = 7;
  makeTable("acceso2", {{"NUM", 'N', 3, 0}, {"ITEMS", 'C', 150, 0}}, {{N(7), T(std::string(150, 'X').c_str())}});
  makeIndex("acceso2", "str(num,3)", "acceso21", "acceso21");
  type({k::Ins, k::Enter});
  text("PEREZ");
  type({k::PgDn, 'S', k::Esc});
  MODICLI("0");
  EXPECT_FALSE(asked("Va A Modificar Datos De Un Cliente Existente, Continúa?"));
  EXPECT_NE(keys->seenWith(1, "*NUEVA*"), nullptr);
  ASSERT_EQ(records(), 5);
  EXPECT_EQ(stored(5, "CODCLI").num, 101);
  EXPECT_EQ(counter(), 101);
  EXPECT_EQ(stored(5, "FEC_ALTA").jd, businessDay);
  EXPECT_EQ(xb::rtrim(stored(5, "NOMBRE").str), "PEREZ,");
  EXPECT_EQ(stored(5, "OCUPACION").str.substr(17), "007");
  EXPECT_EQ(stored(5, "POSICION").str, "F");
  EXPECT_EQ(stored(5, "TIPO_DOC").str, "DNI");
  // Own table closed again; nothing else open; switches as they were.
  EXPECT_EQ(xb::workAreas().selectNumber("reg_afi"), 0);
  EXPECT_FALSE(xb::rt().set.softseek);
  expectBagsInStep();
  openCustomers();
  xb::WorkArea& a = xb::area();
  a.setOrder(2);
  EXPECT_TRUE(a.seek(N(101)));
  a.setOrder(1);
  EXPECT_TRUE(a.seek(T("PEREZ")));
  EXPECT_EQ(a.recno(), 5u);
}

TEST_F(RegisterTest, EditQuestionsAndNoChangeNoWrite) {
  // Starts on the first customer by name (GARCIA); order 2 shown.
  type({k::Enter, 'N'});                         // "modify?" no: the same record again
  type({k::Enter, 'S', k::Esc});                 // edit left with Esc and no change: no question
  type({k::Enter, 'S'});
  text("X");
  type({k::Enter, k::Esc, 'N'});                 // a change, dropped
  type({k::Esc});
  MODICLI("0");
  EXPECT_TRUE(asked("Va A Modificar Datos De Un Cliente Existente, Continúa?"));
  EXPECT_EQ(keys->lastSeenWith(2, "GARCIA"), keys->lastSeenWith(21, "Codigo      1"));
  EXPECT_EQ(xb::rtrim(stored(1, "NOMBRE").str), "GARCIA, JUAN");
  // The save question came once: after the edit that changed the surname.
  int questions = 0;
  bool before = false;
  for (const auto& s : keys->seen) {
    const bool now = s.rowText(12).find("Guarda las Modificaciones? <S/N>") != std::string::npos;
    if (now && !before) ++questions;
    before = now;
  }
  EXPECT_EQ(questions, 1);
}

TEST_F(RegisterTest, OrdersCycleAndNewPositionByPages) {
  type({k::F3, k::F3, k::F3, k::F3, k::F3, k::F3, k::F3});
  type({k::End, k::PgDn, k::PgUp, k::Home, k::PgUp, k::Esc});
  MODICLI("0");
  const std::vector<std::string> hints = hintsSeen();
  const std::vector<std::string> want = {
      xb::cp850("F3=Nº Cliente      F2=Busca"), xb::cp850("F3=Dirección       F2=Busca"),
      xb::cp850("F3=Teléfono        F2=Busca"), xb::cp850("F3=Nº Af_OS3       F2=Busca"),
      "F3=Tar. Afinidad   F2=Busca", "F3=Tipo + Docu.    F2=Busca", "F3=Nombre          F2=Busca",
      xb::cp850("F3=Nº Cliente      F2=Busca")};
  EXPECT_EQ(hints, want);
  // F3 keeps the customer shown.
  const auto& s = keys->seen;
  ASSERT_GE(s.size(), 12u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NE(s[i].rowText(2).find("GARCIA"), std::string::npos) << i;
  // End (order 2: number 3 is last), PgDn: a new customer, PgUp: back, Home: number 0, and
  // PgUp there keeps it.
  EXPECT_NE(s[8].rowText(21).find("Codigo      3"), std::string::npos);
  EXPECT_NE(s[9].rowText(1).find("*NUEVA*"), std::string::npos);
  EXPECT_NE(s[10].rowText(21).find("Codigo      3"), std::string::npos);
  EXPECT_NE(s[11].rowText(21).find("Codigo      0"), std::string::npos);
  EXPECT_NE(s.back().rowText(21).find("Codigo      0"), std::string::npos);
}

TEST_F(RegisterTest, SearchPerOrder) {
  type({k::F2});
  text("3");
  type({k::Enter});                 // order 2: the number 3
  type({k::F3, k::F3, k::F3, k::F3, k::F3, k::F3});  // to order 1
  type({k::F2});
  text("lo");
  type({k::Enter});                 // the first name beginning with LO
  type({k::F2});
  text("ZZZ");
  type({k::Enter});                 // beyond the last name: stays
  type({k::F2});
  text("GAR");
  type({k::Esc});                   // Esc: no search
  type({k::F2});
  text("tor");
  type({k::F3});                    // F3 searches with what is typed so far

  type({k::F3, k::F3, k::F3, k::F3, k::F3, k::F3});  // to order 8
  type({k::F2, k::Esc, k::Esc});
  MODICLI("0");
  const auto* afterNumber = keys->seenWith(21, "Codigo      3");
  ASSERT_NE(afterNumber, nullptr);
  EXPECT_NE(keys->seenWith(2, "LOPEZ ANA"), nullptr);
  EXPECT_NE(keys->lastSeenWith(11, "Que busca? ZZZ"), nullptr);
  EXPECT_NE(keys->lastSeenWith(2, "LOPEZ ANA"), nullptr);
  EXPECT_NE(keys->lastSeenWith(11, "Que busca? DNI"), nullptr);
  EXPECT_NE(keys->lastSeenWith(11, "Que busca? tor"), nullptr);
  EXPECT_NE(keys->seen.back().rowText(2).find("TORRES"), std::string::npos);
}

TEST_F(RegisterTest, DeleteAndRecallWithTask77) {
  type({k::Del, k::Esc});
  MODICLI("0");
  openCustomers();
  xb::area().goTo(1);
  EXPECT_TRUE(xb::area().deleted());
  xb::closeAll();
  EXPECT_TRUE(xb::rt().set.deleted);  // the register ends with deleted records hidden
  xb::rt().set.deleted = false;
  keys->seen.clear();
  type({k::Del, k::Esc});  // shown as deleted, recalled
  MODICLI("0");
  EXPECT_NE(keys->seen.front().rowText(1).find("BORRADO"), std::string::npos);
  EXPECT_EQ(keys->seen.back().rowText(1).find("BORRADO"), std::string::npos);
  openCustomers();
  xb::area().goTo(1);
  EXPECT_FALSE(xb::area().deleted());
  xb::closeAll();
  // The salesperson without task 77 is asked the task's password; Esc: nothing happens. Nor
  // on the customer without a number.
  host().VDDR = 2;
  type({k::Del, k::Esc, k::Home, k::Del, k::Esc, k::Esc, k::Esc});
  MODICLI("0");
  openCustomers();
  for (uint32_t r = 1; r <= 4; ++r) {
    xb::area().goTo(r);
    EXPECT_FALSE(xb::area().deleted()) << r;
  }
}

TEST_F(RegisterTest, F3EndsTheEditAndTheQuestionFollows) {
  type({k::Enter, 'S'});
  text("W");
  type({k::F3, 'N', k::Esc});
  MODICLI("0");
  EXPECT_TRUE(asked("Guarda las Modificaciones? <S/N>"));
  EXPECT_EQ(xb::rtrim(stored(1, "NOMBRE").str), "GARCIA, JUAN");
}

TEST_F(RegisterTest, NotocarRefusesTheEdit) {
  type({k::F2});
  text("3");
  type({k::Enter, k::Enter, 'S', 'x', k::Esc});
  MODICLI("0");
  EXPECT_NE(keys->seenWith(12, "Imposible Modificar Este Cliente!"), nullptr);
  EXPECT_EQ(keys->seenWith(1, "MODIFICA"), nullptr);
}

TEST_F(RegisterTest, PointsAreWrittenAtOnceAndNotLostByANo) {
  type({k::Enter, 'S', k::F4});
  text("000000777");                       // fills the field: the box ends
  type({k::Esc});
  MODICLI("0");
  EXPECT_NE(keys->seenWith(12, "Puntaje Actual       150"), nullptr);
  EXPECT_EQ(stored(1, "NUMTAR2").str, "000000777 ");
  EXPECT_FALSE(asked("Guarda las Modificaciones? <S/N>"));  // the form was not changed
  // A surname changed, then the points box left with Esc: the question still comes; "N"
  // leaves the points written before as they are.
  keys->seen.clear();
  type({k::Enter, 'S'});
  text("X");
  type({k::F4, k::Esc, 'N', k::Esc});
  MODICLI("0");
  EXPECT_TRUE(asked("Guarda las Modificaciones? <S/N>"));
  EXPECT_EQ(stored(1, "NUMTAR2").str, "000000777 ");
  EXPECT_EQ(xb::rtrim(stored(1, "NOMBRE").str), "GARCIA, JUAN");
  EXPECT_NE(keys->seen.back().rowText(17).find("000000777"), std::string::npos);
}

// An error while the points are read (a hot key's routine failing) leaves the box: the
// screen under it and the colour come back before the error goes on.
TEST_F(RegisterTest, PointsBoxComesDownWhenAnErrorLeavesIt) {
  openCustomers();
  xb::area().goTop();
  con::setColor("w/n");
  con::say(12, 20, "UNDER THE BOX OF POINTS", "gr+/b");
  const std::string colour = con::color();
  const xb::term::Screen& screen = xb::console().screen();
  std::vector<std::string> rows;
  for (int r = 10; r <= 14; ++r) rows.push_back(screen.rowText(r));
  const std::string under = screen.save(10, 0, 14, 79);
  con::setKey(k::F10, [] { throw xb::noVariable("FALLA"); });
  type({k::F10});
  EXPECT_THROW(MO_PU(), xb::Error);
  EXPECT_NE(keys->seenWith(12, "Puntaje Actual"), nullptr) << "the box stood";
  for (int r = 10; r <= 14; ++r) EXPECT_EQ(screen.rowText(r), rows[static_cast<std::size_t>(r - 10)]) << "row " << r;
  EXPECT_TRUE(screen.save(10, 0, 14, 79) == under) << "the colours under the box";
  EXPECT_EQ(con::color(), colour);
}

TEST_F(RegisterTest, MissingCounterStoresNoCustomer) {
  setCounter(0, /*present=*/false);
  type({k::Ins, k::Enter});
  text("NADIE");
  type({k::PgDn, 'S', 'x', k::Esc});
  MODICLI("0");
  EXPECT_EQ(records(), 4);
  EXPECT_NE(keys->seenWith(12, "Falta El Contador CL"), nullptr);
}

TEST_F(RegisterTest, BusinessDateThatCannotBeReadLeavesNoBlankRecord) {
  host().ARCH_FECHA = "no_esta";
  type({k::Ins, k::Enter});
  text("NADIE");
  type({k::PgDn, 'S', k::Esc});
  EXPECT_THROW(MODICLI("0"), xb::Error);
  EXPECT_EQ(records(), 4);
  EXPECT_EQ(counter(), 100);
  EXPECT_EQ(xb::workAreas().selectNumber("reg_afi"), 0);  // the register cleaned up
}

TEST_F(RegisterTest, RefusedTask17TouchesNothing) {
  host().VDDR = 9;  // an operator without grants; task 17 with a password
  makeTable("acceso", {{"TAREA", 'N', 4, 0}, {"PALABRA", 'C', 10, 0}, {"DESCRIP", 'C', 40, 0}, {"CRC_31", 'N', 12, 0}},
            {{N(17), T(CRIPTA("CLAVE     ").c_str()), T("    Clientes"), N(0)}});
  xb::useArea("acceso", {}, false, false);
  xb::area().put("CRC_31", xb::Value::number(static_cast<double>(GET_CRC_31()), 12, 0));
  xb::area().close();
  const std::string before = xb::console().saveScreen();
  type({k::Esc, k::Esc});
  MODICLI("0");
  EXPECT_EQ(keys->seenWith(1, "F3="), nullptr);
  EXPECT_EQ(xb::workAreas().selectNumber("reg_afi"), 0);
  EXPECT_EQ(xb::console().saveScreen(), before);
}

// The sale screen: its own tables in areas 1 and 3, the customer table among them, a READ
// running on the customer field with F4 bound to MODICLI2.
TEST_F(RegisterTest, GuestOfARunningSaleEntry) {
  xb::select(1);
  xb::useArea("calles", {}, true, false);
  openCustomers(3);
  xb::area().setOrder(1);
  xb::area().goTo(2);
  xb::select(1);
  xb::rt().set.softseek = false;
  xb::rt().set.deleted = true;
  xb::rt().set.exact = true;
  xb::console().setColor("GR+/R");
  xb::console().say(0, 0, "VENTA");
  xb::console().keys().setKey(k::F5, [](const std::string&, int, const std::string&) {});
  // F4 runs MODICLI2 by name; the screen and colour are looked at around it.
  std::string before, after, colourBefore, colourAfter;
  xb::console().keys().setKey(k::F4, [&](const std::string& p, int l, const std::string& v) {
    before = xb::console().saveScreen();
    colourBefore = xb::console().setColor();
    xb::term::HotKey::routine("MODICLI2")(p, l, v);
    after = xb::console().saveScreen();
    colourAfter = xb::console().setColor();
  });
  xb::PrivateScope scope;
  xb::memvars().makePrivate("TECLA", N(0));
  xb::memvars().makePrivate("CLI", xb::Value::number(0, 6, 0));
  xb::ui::get(5, 10, xb::ui::memvarRef("CLI"));
  // In the register: starts on LOPEZ (the host's record), PgDn in order 2: TORRES.
  // While the register waits on TORRES, a routine of its turns exact comparison off (the
  // file-number check does): the effect lasts.
  type({k::F4, k::PgDn});
  keys->onIdle = [&]() -> std::optional<int> {
    xb::rt().set.exact = false;
    keys->onIdle = nullptr;
    return k::Esc;
  };
  xb::ui::read();
  EXPECT_NE(keys->seenWith(2, "LOPEZ"), nullptr);
  EXPECT_EQ(host().CODCLI2.num(), 3);
  EXPECT_EQ(xb::memvars().find("TECLA")->num, 13);
  EXPECT_EQ(xb::workAreas().currentNumber(), 1);
  EXPECT_EQ(xb::workAreas().selectNumber("calles"), 1);
  EXPECT_EQ(xb::workAreas().selectNumber("reg_afi"), 3);
  xb::WorkArea& cust = xb::workAreas().at(3);
  EXPECT_EQ(cust.recno(), 3u);
  EXPECT_EQ(cust.ordBagName(0), "reg_afi4");  // the order last selected
  // Soft seek as the register left it (on), deleted records hidden, exact comparison as
  // the routine inside left it.
  EXPECT_TRUE(xb::rt().set.softseek);
  EXPECT_TRUE(xb::rt().set.deleted);
  EXPECT_FALSE(xb::rt().set.exact);
  EXPECT_TRUE(before == after) << "the sale screen is not back";
  EXPECT_EQ(colourAfter, colourBefore);
  EXPECT_TRUE(static_cast<bool>(xb::console().keys().getKey(k::F5)));
  EXPECT_FALSE(static_cast<bool>(xb::console().keys().getKey(k::F3)));
  EXPECT_EQ(xb::ui::countGets(), 0);  // the sale's entry has ended
}

// A menu with its own tables open: the register opens the customers in a free area and
// closes only them.
TEST_F(RegisterTest, OwnTableInAFreeAreaClosedAlone) {
  xb::select(1);
  xb::useArea("calles", {}, true, false);
  xb::select(2);
  xb::useArea("numeros", {}, true, false);
  xb::select(1);
  int during = 0;
  keys->onIdle = [&]() -> std::optional<int> {
    during = xb::workAreas().selectNumber("reg_afi");
    keys->onIdle = nullptr;
    return k::Esc;
  };
  xb::rt().set.softseek = true;
  xb::rt().set.deleted = false;
  xb::rt().set.exact = true;
  MODICLI("0");
  EXPECT_EQ(during, 3);
  EXPECT_EQ(xb::workAreas().selectNumber("reg_afi"), 0);
  EXPECT_EQ(xb::workAreas().selectNumber("calles"), 1);
  EXPECT_EQ(xb::workAreas().selectNumber("numeros"), 2);
  EXPECT_EQ(xb::workAreas().currentNumber(), 1);
  // The register that opened the table ends with soft seek off and deleted records hidden,
  // whatever the menu had; exact comparison it did not touch.
  EXPECT_FALSE(xb::rt().set.softseek);
  EXPECT_TRUE(xb::rt().set.deleted);
  EXPECT_TRUE(xb::rt().set.exact);
}

TEST_F(RegisterTest, HotKeysOpenTheFormOfTheirKey) {
  for (int key : {k::F8, -8}) {
    keys->seen.clear();
    xb::console().keys().keyPut(key);
    xb::console().inkey(0.0);  // LASTKEY, as a wait state leaves it before the hot key runs
    type({k::Esc});
    MODICLI2();
    if (key == k::F8) {
      EXPECT_NE(keys->seenWith(12, "Codigo "), nullptr);   // fiscal form
    } else {
      EXPECT_NE(keys->seenWith(6, xb::cp850("Teléfono")), nullptr);  // short form
    }
  }
}

// Another workstation holds the record while the save waits; the save goes through after.
TEST_F(RegisterTest, SaveWaitsForAnotherWorkstationsLock) {
  xbtest::SecondProcess other;
  ASSERT_TRUE(other.hold(
      [] {
        xb::useArea("reg_afi", {}, true, false);
        xb::area().goTo(2);
        return xb::area().rlock();
      }));
  // The other workstation lets go once the save waits with its box and every key is read.
  keys->whileWaiting = [&] {
    if (other.running() && keys->script.empty() && keys->seenWith(21, "Registro: 2 En Uso")) other.release();
  };
  type({k::PgDn, k::Enter, 'S'});   // order 2 from GARCIA (1): LOPEZ (2)
  text("Z");
  type({k::PgDn, 'S', k::Esc});
  MODICLI("0");
  EXPECT_FALSE(other.running()) << "the save went through while the other workstation held the record";
  EXPECT_TRUE(other.finish());
  EXPECT_NE(keys->seenWith(21, "Registro: 2 En Uso"), nullptr);
  EXPECT_EQ(xb::rtrim(stored(2, "NOMBRE").str), "ZOPEZ ANA,");
  expectBagsInStep();
}

// Another workstation appends a customer while this one fills in a new one: each keeps its
// own record.
TEST_F(RegisterTest, AppendElsewhereDuringANewCustomer) {
  xb::console().keys().setKey(k::F10, [](const std::string&, int, const std::string&) {
    const pid_t child = fork();
    if (child == 0) {
      xb::select(0);
      xb::useArea("reg_afi", "OTRA", true, false);
      cli::attachBags();
      xb::area().appendBlank();
      xb::area().put("CODCLI", xb::Value::number(999, 6, 0));
      xb::area().put("NOMBRE", T("OTRA TERMINAL, X"));
      xb::area().unlock();
      xb::area().close();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  });
  type({k::Ins, k::Enter});
  text("NUEVO");
  type({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::F10});
  text("30999888");
  type({k::Enter, k::Enter, 'S', k::Esc});  // document checked after the other append; CUIT; save
  MODICLI("1");
  ASSERT_EQ(records(), 6);
  EXPECT_EQ(stored(5, "CODCLI").num, 999);
  EXPECT_EQ(xb::rtrim(stored(5, "NOMBRE").str), "OTRA TERMINAL, X");
  EXPECT_EQ(stored(6, "CODCLI").num, 101);
  EXPECT_EQ(xb::rtrim(stored(6, "DOCUMENTO").str), "30999888");
  expectBagsInStep();
}

}  // namespace
}  // namespace tolvo::test
