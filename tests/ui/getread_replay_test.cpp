// Replays getread.tsv: each scenario's fields are set up here (the vector describes them in
// words), the scenario's keys go into the keyboard buffer followed by two guard Escs, then
// READ runs; variables, READ's result, UPDATED(), LASTKEY(), the keys left over, the log of
// VALID/WHEN/hot-key calls and the field rows are compared with the vector.
#include <functional>
#include <regex>

#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/expr/memvar.h"
#include "xbase/ui/read.h"

using namespace xb;
using uitest::UiTest;

namespace {

using uitest::formatValue;

// Collects the VALID, WHEN and hot-key calls of one scenario in the order they happen; it is
// cleared before each scenario and compared whole with the vector's log column.
std::string logText;

// A text value of N blanks, the empty contents of a field N characters wide.
Value sp(int n) { return Value::text(std::string(n, ' ')); }
void pub(const char* name, Value v) { memvars().makePublic(name, std::move(v)); }
// Dereferences what find returns without a check, so it is used only on variables the scenario has
// already made public.
Value& var(const char* name) { return *memvars().find(name); }

// The engine's hb_keyIns: a key in front of those already waiting.
void keyInsert(int code) {
  Console& con = console();
  // Drains every waiting key so that keyPut can put CODE at the front, then puts the drained keys
  // back in their order; for example, waiting x, Esc, Esc becomes Enter, x, Esc, Esc.
  std::vector<int> waiting;
  while (con.keys().pending() > 0) waiting.push_back(con.keys().inkey());
  con.keyPut(code);
  for (int k : waiting) con.keyPut(k);
}


using ui::get;

// Fields of each scenario, by its line in the vector (1-based, header excluded).
void setupScenario(int n) {
  // Shared setups: two puts two-blank C1 and C2 at rows 2 and 3, column 10; three adds C3 at row
  // 4; one and num put a single field at row 2 with an optional picture.
  auto two = [] { pub("C1", sp(2)); pub("C2", sp(2)); get(2, 10, ui::memvarRef("c1")); get(3, 10, ui::memvarRef("c2")); };
  auto three = [&] { two(); pub("C3", sp(2)); get(4, 10, ui::memvarRef("c3")); };
  auto one = [](Value v, const char* pic = "") { pub("C1", std::move(v)); get(2, 10, ui::memvarRef("c1"), pic); };
  auto num = [](Value v, const char* pic = "") { pub("N1", std::move(v)); get(2, 10, ui::memvarRef("n1"), pic); };
  // The switch selects on the 1-based row number of the vector; scenarios that share a case differ
  // only in their keys or settings.
  switch (n) {
    case 1:
      pub("C1", sp(5)); pub("N1", Value::integer(0));
      get(2, 10, ui::memvarRef("c1"), "@!");
      get(3, 10, ui::memvarRef("n1"), "@Z 999");
      break;
    case 2: case 3:
      pub("C1", sp(3)); pub("C2", sp(3));
      get(2, 10, ui::memvarRef("c1")); get(3, 10, ui::memvarRef("c2"));
      break;
    case 4:
      pub("C1", Value::text("old1 ")); pub("C2", Value::text("old2 "));
      get(2, 10, ui::memvarRef("c1")); get(3, 10, ui::memvarRef("c2"));
      break;
    case 5: one(Value::text("old1 ")); break;
    case 6: case 12: three(); break;
    case 7: case 45: one(sp(2)); break;
    case 8: case 9: case 10: case 11: two(); break;
    case 13: case 14:
      pub("C1", sp(1));
      get(2, 10, ui::memvarRef("c1"), "@!", [] {
        // Logs C1 and READVAR() as they are when VALID runs, then accepts only when the expression
        // c1 $ 'SN' holds.
        logText += "valid(" + var("C1").str + "," + ui::readVar() + ");";
        return ui::Condition("c1 $ 'SN'")();
      });
      break;
    case 15:
      pub("C1", sp(2)); pub("C2", sp(1));
      get(2, 10, ui::memvarRef("c1"));
      // The log shows the typed x upper-cased: the field had "@!" too.
      get(3, 10, ui::memvarRef("c2"), "@!", [] {
        logText += "valid(" + var("C2").str + ");";
        return ui::Condition("c2 $ 'SN'")();
      });
      break;
    // The WHEN of c2 logs READVAR() and returns false, which refuses entry to c2 every time it is
    // weighed.
    case 16:
      pub("C1", sp(2)); pub("C2", sp(2)); pub("C3", sp(2));
      get(2, 10, ui::memvarRef("c1"));
      get(3, 10, ui::memvarRef("c2"), "", {}, [] { logText += "when(" + ui::readVar() + ");"; return false; });
      get(4, 10, ui::memvarRef("c3"));
      break;
    case 17:
      pub("C1", sp(2)); pub("C2", sp(2)); pub("C3", sp(2));
      get(2, 10, ui::memvarRef("c1"));
      get(3, 10, ui::memvarRef("c2"), "", {}, [] {
        // Changes C2 from inside its WHEN and puts Enter ahead of any keys still waiting, so Enter
        // is the next key READ reads.
        logText += "when;";
        var("C2") = Value::text("v2");
        keyInsert(key::Enter);
        return true;
      });
      get(4, 10, ui::memvarRef("c3"));
      break;
    case 18: case 19: one(Value::text("hello"), "@K"); break;
    case 20: one(Value::text("abc"), "@K!"); break;
    case 21: one(Value::text("hello")); break;
    case 22: one(sp(6), "@9"); break;
    case 23: one(sp(30), "@S15!"); break;
    case 24: one(Value::text("abcdefghijklmnopqrstuvwxyz1234"), "@S15!"); break;
    case 25: case 26: one(sp(13), "XX-XXXXXXXX-X"); break;
    case 27: num(Value::integer(0)); break;
    case 28: num(Value::decimal(0, 2)); break;
    case 29: case 33: num(Value::integer(12), "@Z 999"); break;
    case 30: num(Value::integer(0), "@Z 999"); break;
    case 31: num(Value::integer(0), "@Z 99"); break;
    case 32: num(Value::integer(7), "@Z 99"); break;
    case 34: case 35: pub("D1", Value::date(0)); get(2, 10, ui::memvarRef("d1")); break;
    case 36: pub("L1", Value::logical(false)); get(2, 10, ui::memvarRef("l1")); break;
    case 37: pub("L1", Value::logical(true)); get(2, 10, ui::memvarRef("l1")); break;
    case 38: case 40: one(Value::text("abcdef")); break;
    case 39: one(Value::text("ab    ")); break;
    case 41: one(Value::text("abcd  ")); break;
    case 42:
      pub("C1", sp(4)); pub("C2", sp(4));
      get(2, 10, ui::memvarRef("c1")); get(3, 10, ui::memvarRef("c2"));
      console().keys().setKey(key::F2, [](const std::string& p, int l, const std::string& v) {
        // Logs the three arguments the hot key receives, then assigns "HOT!" to the variable named
        // by the third.
        logText += "F2(" + p + "," + std::to_string(l) + "," + v + ");";
        memvars().assign(v, Value::text("HOT!"));
      });
      break;
    case 43:
      pub("C1", sp(6)); pub("C2", sp(2));
      get(2, 10, ui::memvarRef("c1")); get(3, 10, ui::memvarRef("c2"));
      console().keys().setKey(key::F3, [](const std::string&, int, const std::string&) {
        logText += "F3;";
        // Puts a string of keys into the buffer from inside the hot key, while READ is still
        // running.
        console().keyboard(std::string("\x01" "abc" "\x0D" "\x17"));
      });
      break;
    case 44:
      two();
      console().keys().setKey(key::F4, [](const std::string&, int, const std::string&) {
        // Logs how many GETs exist at the moment F4 is pressed, then empties the list while READ
        // is using it.
        logText += "F4 len=" + std::to_string(ui::countGets()) + ";";
        ui::clearGets();
      });
      break;
    case 46:
      pub("C1", sp(2));
      get(2, 10, ui::memvarRef("c1"), "",
          [] { logText += "valid:" + ui::readVar() + ";"; return true; },
          [] { logText += "when:" + ui::readVar() + ";"; return true; });
      break;
    case 47: case 48: one(Value::text("ab")); break;
    default: FAIL() << "no setup for scenario " << n;
  }
}

class GetReadReplay : public UiTest {};

TEST_F(GetReadReplay, EveryScenarioOfTheVector) {
  auto rows = uitest::readTsv("getread.tsv");
  // There is one row per scenario, so row i runs setupScenario(i + 1).
  ASSERT_EQ(rows.size(), 48u);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    const std::string& name = row["scenario"];
    SCOPED_TRACE(name);
    // SetUp runs again for each row, so every scenario starts on a fresh runtime and a cleared
    // screen, not just once per test.
    SetUp();
    logText.clear();
    console().setColor("W/N,N/W,N,N,W+/B");
    const std::string& st = row["settings"];
    // CONFIRM and ESCAPE stay on unless the settings say OFF; READEXIT stays off unless they say
    // ON.
    rt().set.confirm = st.find("CONFIRM OFF") == std::string::npos;
    rt().set.readexit = st.find("READEXIT ON") != std::string::npos;
    rt().set.escape = st.find("ESCAPE OFF") == std::string::npos;
    console().cls();
    setupScenario(static_cast<int>(i) + 1);
    for (int k : uitest::parseKeys(row["keys"])) console().keyPut(k);
    // The two guard Escs end READ when the scenario's own keys do not; keys_left_of_guard tells
    // how many keys were never read.
    console().keyPut(key::Esc);
    console().keyPut(key::Esc);

    // Passes the caller's name and line to READ; the F2 hot key of scenario 42 logs them as its
    // first two arguments.
    bool result = ui::read({"SC", 137});

    // Variables, in the order the vector names them.
    std::string expected = row["values_after"], actual;
    // Collects the lowercase names written before '=', so "c1=\"AB\" n1=12" yields c1 and n1;
    // their current values are formatted and joined the same way, which compares order and spacing
    // too.
    std::regex nameRe("([a-z][a-z0-9]*)=");
    for (auto it = std::sregex_iterator(expected.begin(), expected.end(), nameRe);
         it != std::sregex_iterator(); ++it) {
      std::string v = (*it)[1];
      Value* p = memvars().find(v);
      ASSERT_NE(p, nullptr) << v;
      actual += (actual.empty() ? "" : " ") + v + "=" + formatValue(*p);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(result ? ".T." : ".F.", row["read_result"]);
    EXPECT_EQ(ui::updated() ? ".T." : ".F.", row["updated"]);
    EXPECT_EQ(std::to_string(console().lastKey()), row["lastkey"]);
    // Counts every key still pending after READ, the guard Escs included.
    EXPECT_EQ(std::to_string(console().keys().pending()), row["keys_left_of_guard"]);
    EXPECT_EQ(logText, row["log"]);
    // Each row7=[text] item compares that screen row, with trailing blanks cut, against the
    // bracketed text.
    std::regex rowRe("row([0-9]+)=\\[([^\\]]*)\\]");
    const std::string& rowsText = row["screen_row_texts"];
    for (auto it = std::sregex_iterator(rowsText.begin(), rowsText.end(), rowRe);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(uitest::rowText(std::stoi((*it)[1])), (*it)[2].str()) << "row " << (*it)[1];
    }
  }
}

}  // namespace
