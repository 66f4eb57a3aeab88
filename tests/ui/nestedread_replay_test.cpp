// Replays nestedread.tsv: a question box that runs its own READ from inside a running one
// (from a VALID or from a hot key), setting the pending list aside with SAVEGETS() and giving
// it back with RESTGETS(), or (last scenario) adding its field to the running list.
#include <regex>

#include "ui_test_support.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/ui/read.h"

using namespace xb;

namespace {

class NestedReadReplay : public uitest::UiTest {};

// One logged moment, with one field per column of the vector it is compared with.
struct Event {
  std::string event, readvar, countgets, cursor, values, rows, attrs;
};

// Takes a snapshot: quoted READVAR(), the GET count, the cursor as "row,col shape", the four
// variables with lowercase names, and the text and attributes of columns 0 to 30 of rows 5, 6, 7
// and 12.
Event snap(const std::string& what) {
  Console& con = console();
  Event e;
  e.event = what;
  e.readvar = "\"" + ui::readVar() + "\"";
  e.countgets = std::to_string(ui::countGets());
  e.cursor = std::to_string(con.row()) + "," + std::to_string(con.col()) + " " + std::to_string(con.cursor());
  for (const char* v : {"A1", "A2", "A3", "ES_OK"})
    e.values += std::string(e.values.empty() ? "" : " ") + lower(v) + "=\"" + memvars().find(v)->str + "\"";
  int n = 0;
  for (int r : {5, 6, 7, 12}) {
    e.rows += "[" + con.screen().rowText(r, 0, 30) + "]";
    e.attrs += (n++ ? " / r" : "r") + std::to_string(r) + " " + uitest::rowAttrs(r, 0, 30);
  }
  return e;
}

TEST_F(NestedReadReplay, EveryEventOfEveryScenario) {
  auto rows = uitest::readTsv("nestedread.tsv");
  int scenarios = 0;
  for (const auto& sc : uitest::scenarios(rows)) {
    const std::string& name = sc.name;
    const size_t i = sc.begin, j = sc.end;
    SCOPED_TRACE(name);
    SetUp();
    ++scenarios;
    rt().set.confirm = false;
    Console& con = console();
    con.cls();
    con.setCursor(term::CursorNone);
    con.setColor("W+/B,N/W,N,N,W/B");
    for (const char* v : {"A1", "A2", "A3"}) memvars().makePublic(v, Value::text("    "));
    memvars().makePublic("ES_OK", Value::text(" "));

    // The scenario name chooses how the box is reached: a name beginning with VALID makes it A2's
    // VALID, any other name makes it the F2 hot key; "without SAVEGETS" leaves the running list in
    // place.
    const bool fromValid = name.rfind("VALID", 0) == 0;
    const bool saveGets = name.find("without SAVEGETS") == std::string::npos;
    const std::string prefix = fromValid ? "VALID of A2: " : "F2: ";
    std::vector<Event> events;
    auto log = [&](const std::string& what) { events.push_back(snap(what)); };

    // The question box: its own READ of one field.
    auto ask = [&]() -> bool {
      log(prefix + "entered");
      // Cursor, colour and the screen under the box are saved here and restored at the end of the
      // box.
      int row = con.row(), col = con.col();
      std::string colour = con.setColor("gr+/r");
      std::string under = con.saveScreen(11, 0, 13, 40);
      // Scenarios whose name begins with Esc start the answer as N; the others start it blank.
      memvars().assign("ES_OK", Value::text(name.rfind("Esc", 0) == 0 ? "N" : " "));
      con.clear(11, 0, 13, 40);
      con.dispBox(11, 0, 13, 40, term::B_SINGLE);
      con.setPos(12, 1);  // where the engine's box drawing leaves the cursor
      ui::GetListRef aside;
      // Sets the running list aside only when it has GETs; otherwise the nested GET joins the
      // running list, and RESTGETS is skipped later.
      if (saveGets && ui::countGets() > 0) {
        aside = ui::saveGets();
        log(prefix + "SAVEGETS() returned an array of " + std::to_string(aside->size()));
      }
      con.say(12, 2, "Confirma?");
      ui::get(12, 12, ui::memvarRef("es_ok"), "@!", [&] {
        log("nested VALID");
        return ui::Condition("es_ok $ 'SN'")();
      });
      log(prefix + "nested GET created");
      // Reads the pending list, which holds only the question's GET when the outer one was set
      // aside.
      bool r = ui::readModal(uiState().pending);
      log(prefix + "nested ReadModal returned " + (r ? ".T." : ".F.") + ", UPDATED() " + (ui::updated() ? ".T." : ".F."));
      // Replaces the pending list with an empty one, which drops the question's GET; RESTGETS then
      // brings back the list that was set aside, if there is one.
      uiState().pending = std::make_shared<ui::GetList>();
      if (aside) {
        bool ok = ui::restGets(aside);
        log(prefix + "RESTGETS() returned " + (ok ? ".T." : ".F."));
      }
      con.restScreen(11, 0, 13, 40, under);
      con.setColor(colour);
      con.setPos(row, col);
      log(prefix + "leaving");
      // True only for the answer S, so as a VALID it accepts A2 only after an S answer.
      return memvars().find("ES_OK")->str == "S";
    };

    con.say(5, 2, "Uno");
    con.say(6, 2, "Dos");
    con.say(7, 2, "Tres");
    ui::get(5, 6, ui::memvarRef("a1"));
    if (fromValid) ui::get(6, 6, ui::memvarRef("a2"), "", ask);
    else ui::get(6, 6, ui::memvarRef("a2"));
    ui::get(7, 7, ui::memvarRef("a3"));
    if (!fromValid) {
      // The hot key also logs its arguments when the scenario name begins with "hot key"; it
      // ignores the answer that ask returns.
      con.keys().setKey(key::F2, [&](const std::string& p, int l, const std::string& v) {
        if (name.rfind("hot key", 0) == 0)
          log("hot key block: args \"" + p + "\" " + std::to_string(l) + " \"" + v + "\"");
        ask();
      });
    }
    log("outer GETs created");

    // Keys come from the vector's waits, in order.
    std::vector<std::string> keyNames;
    // The keys come from the vector's "next key X" events, in the order they appear.
    std::regex waitRe("next key (.*)$");
    for (size_t k = i; k < j; ++k) {
      std::smatch m;
      if (std::regex_search(rows[k]["event"], m, waitRe)) keyNames.push_back(m[1]);
    }
    size_t next = 0;
    // At each wait this logs the event, then hands over the next key; once the keys run out it
    // returns nothing, and the count of guard Escs is logged at the end.
    term->onIdle = [&]() -> std::optional<int> {
      if (next >= keyNames.size()) return std::nullopt;
      log("waiting for a key; next key " + keyNames[next]);
      return uitest::parseKeys(keyNames[next++])[0];
    };
    bool r = ui::read({"RUNN", 96});
    term->onIdle = nullptr;
    log(std::string("outer ReadModal returned ") + (r ? ".T." : ".F.") + ", guard Esc " + std::to_string(term->guardEscs));

    // There must be exactly one event per row of the scenario.
    ASSERT_EQ(events.size(), j - i);
    for (size_t k = i; k < j; ++k) {
      const Event& e = events[k - i];
      SCOPED_TRACE(rows[k]["seq"] + " " + rows[k]["event"]);
      EXPECT_EQ(e.event, rows[k]["event"]);
      EXPECT_EQ(e.readvar, rows[k]["readvar"]);
      EXPECT_EQ(e.countgets, rows[k]["countgets"]);
      EXPECT_EQ(e.cursor, rows[k]["cursor row,col shape"]);
      EXPECT_EQ(e.values, rows[k]["values"]);
      // The row texts in the vector carry \xHH escapes, so they are unescaped and compared with
      // the raw bytes of the screen.
      EXPECT_EQ(uitest::unescape(rows[k]["rows_5_6_7_12_cols0_30_text"]), e.rows);
      EXPECT_EQ(e.attrs, rows[k]["rows_attrs"]);
    }
  }
  EXPECT_EQ(scenarios, 5);
}

}  // namespace
