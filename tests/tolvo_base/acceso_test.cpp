// Operator access control over small operator and task tables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

// Builds a 130-character ITEMS value that is blank except for an X at index t-1 for each task t,
// so tasks must lie in 1..130; items({109, 77}) marks indices 108 and 76.
std::string items(std::initializer_list<int> tasks) {
  std::string s(130, ' ');
  for (int t : tasks) s[static_cast<std::size_t>(t - 1)] = 'X';
  return s;
}

class AccesoTest : public BaseTest {
 protected:
  // SetUp builds both tables fresh for each test. REGISTRA is cleared first because one test sets
  // it, and its presence changes how TRAE_VDDR picks the salesperson.
  void SetUp() override {
    BaseTest::SetUp();
    unsetenv("REGISTRA");
    const Host& h = host();
    h.NORMAL = "W+/B";
    h.ID_SUC2 = 0;
    h.ARCH_FECHA = "fecha";
    // The one-record table that ARCH_FECHA names holds today's date.
    makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{xb::Value::date(xb::today())}});
    // The operators cover the cases the tests replay: ANA has no password, the profiles "A B" and
    // a cashier mark. BETO has a password, grants for tasks 109 and 77, and the branches "1050".
    // CARLA has a password, the branches "0304" and no cashier mark. SUPER (9) has profile S.
    // Number 0 carries a cashier mark but is still refused.
    makeTable("acceso2",
              {{"NUM", 'N', 3, 0}, {"NOMBRE", 'C', 20, 0}, {"CLAVE", 'C', 10, 0},
               {"PERFILES", 'C', 10, 0}, {"ITEMS", 'C', 130, 0}, {"HABI_CAJ", 'C', 1, 0},
               {"SUC_HABI", 'C', 20, 0}, {"CRC_31", 'N', 12, 0}},
              {{N(1), T("ANA"), T(""), T("A B"), T(""), T("X"), T(""), N(0)},
               {N(2), T("BETO"), pw("ABC"), T("B"), T(items({109, 77}).c_str()), T(" "), T("1050"), N(0)},
               {N(3), T("CARLA"), pw("QWE"), T(""), T(""), T(" "), T("0304"), N(0)},
               {N(4), T("DANI"), T(""), T(""), T(""), T(" "), T(""), N(0)},
               {N(9), T("SUPER"), pw("JEFE"), T("S"), T(""), T(" "), T(""), N(0)},
               {N(0), T("CERO"), T(""), T(""), T(""), T("X"), T(""), N(0)}});
    // Sealing has to come before breakRecord, so record 4 keeps the checksum of DANI while its
    // name becomes DANIEL, and any check of that record fails.
    seal("acceso2");
    breakRecord("acceso2", 4, "NOMBRE", T("DANIEL"));
    // The indexes are built after the damage, so they hold the changed name. openOperators lists
    // acceso21 first, which makes STR(NUM,3) the controlling order that storedPassword seeks on.
    makeIndex("acceso2", "STR(NUM,3)", "ACCESO21", "acceso21");
    makeIndex("acceso2", "NOMBRE", "ACCESO22", "acceso22");
    makeTasks(true);
  }

  static xb::Value pw(const char* plain) { return xb::Value::text(CRIPTA(plain)); }

  // The file is removed first, so a rebuild without the master row starts from nothing.
  void makeTasks(bool withMaster) {
    std::filesystem::remove("acceso.dbf");
    std::vector<std::vector<xb::Value>> rows = {
        {N(17), pw("CLI"), T("    Clientes"), T(" "), T(" "), T("X"), N(0)},
        {N(45), T(""), T("    Estadisticas"), T(" "), T(" "), T(" "), N(0)},
        {N(47), pw("X47"), T("    Caja"), T("X"), T(" "), T(" "), N(0)},
        {N(77), pw("BORRA"), T("    Borrar cliente"), T(" "), T(" "), T(" "), N(0)},
        {N(109), pw("PASS109"), T("    Cambio de clave"), T(" "), T(" "), T(" "), N(0)},
        {N(120), pw("ALTC"), T("    Cierre Pelago"), T(" "), T(" "), T("X"), N(0)}};
    // The master row (task 0, password MASTER) goes in front, which shifts every other task down
    // by one record.
    if (withMaster) rows.insert(rows.begin(), {N(0), pw("MASTER"), T("    Maestra"), T(" "), T(" "), T(" "), N(0)});
    makeTable("acceso",
              {{"TAREA", 'N', 4, 0}, {"PALABRA", 'C', 10, 0}, {"DESCRIP", 'C', 40, 0},
               {"PERFIL_A", 'C', 1, 0}, {"PERFIL_B", 'C', 1, 0}, {"PERFIL_S", 'C', 1, 0},
               {"CRC_31", 'N', 12, 0}},
              rows);
    seal("acceso");
    // With the master row, task 77 is record 5; without it, task 77 is record 4. Either way, the
    // record damaged behind its checksum is task 77.
    breakRecord("acceso", withMaster ? 5 : 4, "DESCRIP", T("    Borrar TODO"));
  }

  // Stores every record's checksum, as the suite's maintenance does.
  void seal(const std::string& table) {
    // The work is done in area 0 and the caller's selection is put back afterwards, so a test's
    // current area never changes underneath it.
    const int caller = xb::workAreas().currentNumber();
    xb::select(0);
    xb::useArea(table, "SEAL", false);
    // GET_CRC_31 runs with the SEAL area selected on each record before that record's CRC_31 is
    // written.
    for (xb::area().goTop(); !xb::area().eof(); xb::area().skip())
      xb::area().put("CRC_31", xb::Value::number(static_cast<double>(GET_CRC_31()), 12, 0));
    xb::area().close();
    xb::select(caller);
  }
  // Changes a record behind its checksum's back.
  void breakRecord(const std::string& table, uint32_t rec, const char* field, const xb::Value& v) {
    // This saves and restores the area the same way as seal, but it never reseals, so the stored
    // checksum goes stale.
    const int caller = xb::workAreas().currentNumber();
    xb::select(0);
    xb::useArea(table, "BRK", false);
    xb::area().goTo(rec);
    xb::area().put(field, v);
    xb::area().close();
    xb::select(caller);
  }
  void openOperators() {
    xb::select(1);
    xb::useArea("acceso2", {}, true, false);
    xb::area().setIndex({"acceso21", "acceso22"});
  }
  // The seek key is the number formatted to width 3 (for example, 2 becomes "  2") to match
  // STR(NUM,3). The stored CLAVE is passed through CRIPTA, the same call pw used to store it, and
  // then right-trimmed.
  std::string storedPassword(int num) {
    xb::WorkArea& a = xb::area("acceso2");
    a.seek(xb::Value::text(xb::strNumber(num, 3, 0)));
    return xb::rtrim(CRIPTA(a.get("CLAVE").str));
  }
};

// ANA's blank password means no key is read at all. The profiles come back without the blank, the
// record pointer stays on her row, and no filter is left behind.
TEST_F(AccesoTest, OperatorWithoutPasswordIsAcceptedAtOnce) {
  openOperators();
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 1));
  EXPECT_EQ(host().PERFIL2.text(), "AB");
  EXPECT_EQ(xb::rtrim(host().N_VDDR.text()), "ANA");
  EXPECT_TRUE(keys->seen.empty());  // nothing was asked
  EXPECT_EQ(xb::area().filterText(), "");
  EXPECT_EQ(xb::area().get("NUM").num, 1);
  EXPECT_TRUE(OK_VENDE("CAJERO", 1));
  EXPECT_FALSE(OK_VENDE("CAJERO", 3));   // no cashier mark
  // ANA and number 0 both carry the cashier mark, but only ANA is accepted.
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 0)); // 0 is never a salesperson
}

TEST_F(AccesoTest, UnknownOperatorShowsItsBox) {
  openOperators();
  // The record and the colour are set beforehand so the test can check that both are restored
  // after the refusal box closes: w+/g is 0x2F.
  xb::area().goTo(3);
  xb::console().setColor("w+/g");
  const std::string before = xb::console().saveScreen();
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 7));
  const xb::term::Screen* box = keys->seenWith(9, "Inexistente!!!");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->at(9, 34).attr, 0x4Cu);
  EXPECT_EQ(box->at(8, 30).ch, 0xDAu);
  EXPECT_EQ(keys->tones.back().freq, 1000);
  EXPECT_EQ(xb::area().recno(), 3u);  // back where it was
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::console().attr(), 0x2Fu);
}

TEST_F(AccesoTest, PasswordIsComparedTrimmedAndCaseBlind) {
  openOperators();
  host().VDDR = 2;
  // A leading blank and lower case still match the stored ABC, so the comparison trims and ignores
  // case.
  keys->type({' ', 'a', 'b', 'c', 13});
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(host().PERFIL2.text(), "B");
  const xb::term::Screen* box = keys->seenWith(8, "Clave");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->rowText(10, 52, 56), "F1Cam");
  box = keys->lastSeenWith(8, "Clave");
  // The four typed characters show only as four asterisks.
  EXPECT_EQ(box->rowText(9, 52, 55), "****");  // the typed text never shows
  EXPECT_EQ(box->at(9, 52).attr, 0x4Au);

  // A wrong password and Esc both refuse the operator without moving the record or leaving
  // anything on the screen. Esc also leaves its code, 27, in TEC1.
  xb::area().goTo(5);
  const std::string before = xb::console().saveScreen();
  keys->type({'x', 'y', 13});
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(xb::area().recno(), 5u);
  EXPECT_EQ(xb::console().saveScreen(), before);
  keys->type({27});
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(host().TEC1.num(), 27);
  EXPECT_EQ(xb::area().recno(), 5u);
}

TEST_F(AccesoTest, BranchAndChecksumRefusals) {
  openOperators();
  // The branch 5 is looked up as the two characters "05". Operator 3's "0304" lacks it, while
  // "1050" holds it at its middle characters, so the search is not aligned to two-character codes.
  host().ID_SUC2 = 5;
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 3));  // "0304" lacks "05"
  EXPECT_NE(keys->seenWith(12, "No Habilitado en Esta Sucursal!"), nullptr);
  keys->type({'a', 'b', 'c', 13});
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));  // "1050" holds "05" across two codes
  host().ID_SUC2 = 0;
  keys->type({'q', 'w', 'e', 13});
  // ID_SUC2 of 0 means any branch. Operator 4 is then refused because its checksum no longer
  // matches.
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 3));  // "00": any branch
  EXPECT_FALSE(OK_VENDE("VENDEDOR", 4));
  EXPECT_NE(keys->seenWith(12, "Problemas De CRC En El Registro!!!"), nullptr);
}

TEST_F(AccesoTest, OwnPasswordChange) {
  openOperators();
  host().VDDR = 2;  // may run task 109
  // Key 28 is F1 after the password; the new password and Enter follow it. The record is rewritten
  // with a fresh checksum and no record locks are left.
  keys->type({'a', 'b', 'c', 28, 'n', 'u', 'e', 13});
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(storedPassword(2), "NUE");
  EXPECT_EQ(GET_CRC_31(), static_cast<long long>(xb::area().get("CRC_31").num));
  EXPECT_NE(keys->seenWith(10, "Cambiar"), nullptr);
  EXPECT_TRUE(xb::area().rlockList().empty());

  // The next sequence gives the current password nue, then F1, then Esc at the new-password
  // prompt.
  keys->type({'n', 'u', 'e', 28, 27});  // Esc at the new password: nothing written
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(storedPassword(2), "NUE");

  keys->type({'n', 'u', 'e', 28, 13});  // an empty entry stores a blank password
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));
  EXPECT_EQ(storedPassword(2), "");
  // No keys are queued here: a blank password is not asked for.
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 2));  // and no password is asked any more
}

TEST_F(AccesoTest, F1WithoutTheRightOnlyLogsIn) {
  openOperators();
  host().VDDR = 3;
  // CARLA lacks a grant for task 109, so F1 runs that task's own password check. Esc there refuses
  // only the change, and the login still succeeds.
  keys->type({'q', 'w', 'e', 28, 27});  // F1; task 109 asks its password: Esc
  EXPECT_TRUE(OK_VENDE("VENDEDOR", 3));
  EXPECT_EQ(storedPassword(3), "QWE");
}

TEST_F(AccesoTest, TaskPermissionOrder) {
  const Host& h = host();
  h.VDDR = 2;
  h.PERFIL2 = "";
  // The operator's own ITEMS grant decides first. PUEDE opens acceso2 by itself and closes it
  // again.
  EXPECT_TRUE(PUEDE(109));      // own grant; the operator table opens and closes itself
  EXPECT_EQ(xb::workAreas().selectNumber("acceso2"), 0);
  // The own grant wins even though task 77's record fails its checksum.
  EXPECT_TRUE(PUEDE(77));       // own grant even though the task record is damaged
  h.VDDR = 1;
  EXPECT_TRUE(PUEDE(300));      // no record: everybody
  EXPECT_TRUE(PUEDE(45));       // no password
  // Without a grant, the damaged record refuses the task and shows the CRC box even when the
  // second argument is true. For task 17, that argument suppresses the refusal dialog.
  EXPECT_FALSE(PUEDE(77, true));
  EXPECT_NE(keys->seenWith(12, "Problemas De CRC En El Registro!!!"), nullptr);
  h.PERFIL2 = "AS";
  EXPECT_TRUE(PUEDE(17));       // profile S grants it
  keys->seen.clear();
  h.PERFIL2 = "AB";
  EXPECT_FALSE(PUEDE(17, true));  // silent: no dialog
  EXPECT_TRUE(keys->seen.empty());
  // EMPTY_CLA is true both when a task has no record and when its password is blank.
  EXPECT_TRUE(EMPTY_CLA(300));
  EXPECT_TRUE(EMPTY_CLA(45));
  EXPECT_FALSE(EMPTY_CLA(17));
}

TEST_F(AccesoTest, TaskPasswordDialog) {
  const Host& h = host();
  h.VDDR = 1;
  h.PERFIL2 = "AB";
  xb::console().say(10, 45, "debajo");
  const std::string before = xb::console().saveScreen();
  keys->type({'a', 'l', 't', 'c', 13});
  // Task 120 is granted only by profile S, so an operator with AB must type its password, ALTC.
  EXPECT_TRUE(PUEDE(120));
  const xb::term::Screen* box = keys->seenWith(9, xb::cp850("« Clave de Acceso  »"));
  ASSERT_NE(box, nullptr);
  // The shadow cell is at (8,39) and the double frame starts at (9,40). The description shows
  // without its leading blanks, next to the task number.
  EXPECT_EQ(box->at(8, 39).ch, 0xDBu);
  EXPECT_EQ(box->at(9, 40).ch, 0xC9u);  // double frame
  EXPECT_EQ(box->rowText(13, 48, 68), xb::cp850("« 120 Cierre Pelago »"));
  EXPECT_EQ(box->at(13, 48).attr, 0x1Eu);
  EXPECT_EQ(box->rowText(11, 49, 63), "   [          ]");
  EXPECT_NE(keys->seenWith(11, "OK!!!"), nullptr);
  EXPECT_EQ(xb::console().saveScreen(), before);
  // Afterwards the screen, the NORMAL colour (0x1F) and a hidden cursor (0) are all back.
  EXPECT_EQ(xb::console().attr(), 0x1Fu);
  EXPECT_EQ(xb::console().cursor(), 0);

  keys->type({'m', 'a', 's', 't', 'e', 'r', 13});
  EXPECT_TRUE(PUEDE(120));  // the master password opens every task
  keys->type({' ', 'a', 'l', 't', 'c', 13});
  // Unlike the operator password, a task password is compared exactly, so " altc" fails.
  EXPECT_FALSE(PUEDE(120));  // compared padded and exactly: a leading blank matters
  EXPECT_NE(keys->seenWith(11, xb::cp850(" Clave Inválida!!! ")), nullptr);
  keys->type({27});
  EXPECT_FALSE(PUEDE(120));
}

TEST_F(AccesoTest, BlankMasterPasswordIsNeverAccepted) {
  makeTasks(false);
  host().VDDR = 1;
  host().PERFIL2 = "AB";
  keys->type({13});
  // When the master row is missing, a blank entry is refused.
  EXPECT_FALSE(PUEDE(120));
}

TEST_F(AccesoTest, KeyClearingTask) {
  const Host& h = host();
  h.VDDR = 1;
  h.PERFIL2 = "AB";  // profile A grants task 47
  xb::console().keyboard("xyz");
  EXPECT_TRUE(PUEDE(47));
  // A granted task empties the type-ahead queue and resets LASTKEY to 0.
  EXPECT_EQ(xb::console().keys().pending(), 0u);
  EXPECT_EQ(xb::console().lastKey(), 0);
  h.VDDR = 2;
  h.PERFIL2 = "";
  xb::console().keyboard("xyz");
  EXPECT_FALSE(PUEDE(47, true));  // the silent refusal keeps the keys
  EXPECT_EQ(xb::console().keys().pending(), 3u);
}

TEST_F(AccesoTest, SupervisorOverrideIsLogged) {
  makeTable("tbl_cho",
            {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"PRODUCTO", 'C', 30, 0},
             {"VENDEDOR", 'N', 3, 0}, {"AUTORIZO", 'C', 14, 0}},
            {});
  openOperators();
  const Host& h = host();
  h.VDDR = 1;
  OK_VENDE("VENDEDOR", 1);
  h.DESC.resize(2);
  h.DESC.at(1) = T("ASPIRINA");
  h.DESC.at(2) = T("");
  // The keys answer yes, give supervisor 9 and type the password jefe. Task 120 is then granted
  // through SUPER's profile S, and one row is logged.
  h.FLUJO2 = 2;
  // Yes; supervisor 9 with the password JEFE; task 120 by the supervisor's profile S.
  keys->type({'s', '9', 13, 'j', 'e', 'f', 'e', 13});
  EXPECT_TRUE(PUEDEN(120));
  EXPECT_EQ(h.PERFIL2.text(), "AB");  // the salesperson's letters again
  EXPECT_EQ(xb::rtrim(h.N_VDDR.text()), "ANA");
  xb::select(0);
  xb::useArea("tbl_cho", {}, true, false);
  ASSERT_EQ(xb::area().lastRec(), 1u);
  // AUTORIZO holds the supervisor number at width 3 followed by fixed text. PRODUCTO takes the
  // first DESC element.
  EXPECT_EQ(xb::area().get("AUTORIZO").str, "  9 o Sabe Psw");
  EXPECT_EQ(xb::rtrim(xb::area().get("PRODUCTO").str), "ASPIRINA");
  EXPECT_EQ(xb::area().get("VENDEDOR").num, 1);
  EXPECT_EQ(xb::area().get("FECHA").jd, xb::today());
  EXPECT_EQ(xb::area().get("HORA").str.size(), 8u);
  xb::area().close();
  EXPECT_FALSE(xb::console().keys().getKey(37));  // the '%' binding is gone

  xb::select(1);
  keys->type({'n'});
  EXPECT_FALSE(PUEDEN(120));
  EXPECT_NE(keys->seenWith(12, "Vendedor No Habilitado!!"), nullptr);
  h.PERFIL2 = "S";
  // Profile S grants task 17 directly, so no question is asked and the log stays at one record.
  EXPECT_TRUE(PUEDEN(17));  // granted silently: nothing logged
  xb::useArea("tbl_cho", {}, true, true);
  EXPECT_EQ(xb::area().lastRec(), 1u);
}

TEST_F(AccesoTest, ChangeOfSalespersonAndCashier) {
  const Host& h = host();
  h.VDDR = 9;
  keys->type({'1', 13});
  // After '1' and Enter, VDDR becomes 1, acceso2 is closed again and row 0 is redrawn.
  EXPECT_TRUE(TRAE_VDDR());
  EXPECT_EQ(h.VDDR.num(), 1);
  EXPECT_EQ(xb::workAreas().selectNumber("acceso2"), 0);  // opened and closed again
  EXPECT_EQ(rowText(0, 0, 9), " <Pelago> ");                // status line redrawn
  const xb::term::Screen* box = keys->seenWith(9, "Vendedor");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->rowText(9, 34, 41), "Vendedor");

  keys->type({'2', 27});
  EXPECT_FALSE(TRAE_VDDR());
  EXPECT_EQ(h.VDDR.num(), 1);

  // The C argument stores the answer in CAJER instead of VDDR.
  keys->type({'1', '%'});  // '%' ends the entry like Enter
  EXPECT_TRUE(TRAE_VDDR("C"));
  EXPECT_EQ(h.CAJER.num(), 1);
  EXPECT_NE(keys->seenWith(9, "Cajero/V"), nullptr);

  // With REGISTRA set and no keys queued, VDDR is copied from CAJER. The variable is unset again
  // before the test ends.
  setenv("REGISTRA", "si", 1);
  h.CAJER = 4;
  EXPECT_TRUE(TRAE_VDDR());
  EXPECT_EQ(h.VDDR.num(), 4);
  unsetenv("REGISTRA");
}

TEST_F(AccesoTest, NoChangeFromInsideAnEntryScreen) {
  xb::memvars().makePublic("CAMPO", T("x"));
  // A pending GET makes TRAE_VDDR show its message and return true while keeping VDDR. clearGets
  // stops that GET from reaching later tests.
  xb::ui::get(5, 5, xb::ui::memvarRef("CAMPO"));
  host().VDDR = 9;
  EXPECT_TRUE(TRAE_VDDR());
  EXPECT_EQ(host().VDDR.num(), 9);
  EXPECT_NE(keys->seenWith(12, "No Se Puede Cambiar De Vendedor!!"), nullptr);
  xb::ui::clearGets();
}

TEST_F(AccesoTest, MaskedEntry) {
  double toca = 5;
  // The result ABCZ is abc plus the z typed after two backspaces, shown in upper case. Enter
  // leaves toca at 0.
  keys->type({'a', 'b', 'c', 'd', 'e', 'f', 1001, 200, 8, 8, 'z', 13});
  EXPECT_EQ(TOMARSEC(3, 10, 5, toca), "ABCZ");
  EXPECT_EQ(toca, 0);
  EXPECT_EQ(rowText(3, 10, 14), "**** ");
  keys->type({8, 8, 8, 8, 8, 8, 13});  // Backspace on an empty text does nothing
  EXPECT_EQ(TOMARSEC(3, 10, 5, toca), "");

  keys->type({'q', 27});
  // With false and the initial " xy ", Esc gives back the initial text trimmed and in its own
  // case, and toca holds 27.
  EXPECT_EQ(TOMARSEC(4, 10, 10, toca, false, std::string(" xy ")), "xy");
  EXPECT_EQ(toca, 27);
  EXPECT_EQ(rowText(4, 10, 14), "***  ");
}

}  // namespace
}  // namespace tolvo::test
