// Replays getcolors.tsv: the look of entry fields before, during and after READ, key by key
// (colours, cursor, scoreboard, @K, @S, templates, @Z, dates). Each key is handed over only
// when READ waits for one, and the screen is compared at every such wait.
#include <optional>
#include <regex>
#include <set>

#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/expr/memvar.h"
#include "xbase/ui/read.h"

using namespace xb;

namespace {

using uitest::formatValue;


// Each field holds text in the exact format of a getcolors.tsv column, so rows compare as plain
// strings.
struct Snapshot {
  std::string readvar, cursor, row0text, row0attrs, fieldText, fieldAttrs;
};

// Captures READVAR quoted, the cursor as "row,col shape", the right end of row 0 (columns 56..79),
// and fieldRows rows from row 2 (columns 0..39), with their attributes joined by " / ".
Snapshot snap(int fieldRows) {
  Console& con = console();
  Snapshot s;
  s.readvar = "\"" + ui::readVar() + "\"";
  s.cursor = std::to_string(con.row()) + "," + std::to_string(con.col()) + " " + std::to_string(con.cursor());
  s.row0text = "[" + con.screen().rowText(0, 56, 79) + "]";
  s.row0attrs = uitest::rowAttrs(0, 56, 79);
  for (int i = 0; i < fieldRows; ++i) {
    s.fieldText += "[" + con.screen().rowText(2 + i, 0, 39) + "]";
    s.fieldAttrs += (i ? " / r" : "r") + std::to_string(2 + i) + " " + uitest::rowAttrs(2 + i, 0, 39);
  }
  return s;
}

// Sets the scenario's screen up; returns the names of the variables its fields edit.
std::set<std::string> setup(const std::string& name) {
  Console& con = console();
  auto pub = [](const char* n, Value v) { memvars().makePublic(n, std::move(v)); };
  // Sets the colour and draws two labels, then declares the C1 and C2 fields at column 6 of rows 2
  // and 3.
  auto labelled = [&](const char* colour) {
    con.setColor(colour);
    con.say(2, 2, "Uno");
    con.say(3, 2, "Dos");
    pub("C1", Value::text("abc  "));
    pub("C2", Value::text("xyz  "));
    ui::get(2, 6, ui::memvarRef("c1"));
    ui::get(3, 6, ui::memvarRef("c2"));
  };
  if (name == "colour W+/B,N/W") { labelled("W+/B,N/W"); return {"c1", "c2"}; }
  if (name == "colour default") { labelled(""); return {"c1", "c2"}; }
  if (name == "colour W+/B,N/W,N,N,W/B") { labelled("W+/B,N/W,N,N,W/B"); return {"c1", "c2"}; }
  if (name == "colour W+/B alone after the default") { labelled("W+/B"); return {"c1", "c2"}; }
  // The second colour is set on top of W+/B,BG+/G.
  if (name == "colour gr+/r alone after W+/B,BG+/G") {
    con.setColor("W+/B,BG+/G");
    labelled("gr+/r");
    return {"c1", "c2"};
  }
  // The colour changes after the GETs are declared but before READ, with text said in the new
  // colour.
  if (name == "colour changed between GET and READ") {
    labelled("W+/B,N/W");
    con.setColor("BG+/G");
    con.say(3, 12, "(later)");
    return {"c1", "c2"};
  }
  if (name == "SET INTENSITY OFF") {
    ui::setIntensity(false);
    labelled("W+/B,N/W");
    return {"c1", "c2"};
  }
  // Every remaining scenario has a single field at row 2, column 6, under W+/B,N/W.
  con.setColor("W+/B,N/W");
  auto one = [&](const char* var, Value v, const char* pic = "") {
    pub(var, std::move(v));
    ui::get(2, 6, ui::memvarRef(var), pic);
  };
  // "template editing keys" is tested before the "template" prefix; otherwise it would get the
  // blank value.
  if (name.rfind("@K", 0) == 0) one("C1", Value::text("hello"), "@K");
  else if (name == "@S15! typing") one("C1", Value::text(std::string(30, ' ')), "@S15!");
  else if (name == "@S15! long value") one("C1", Value::text("abcdefghijklmnopqrstuvwxyz1234"), "@S15!");
  else if (name == "template editing keys") one("C1", Value::text("20-12345678-9"), "XX-XXXXXXXX-X");
  else if (name.rfind("template", 0) == 0) one("C1", Value::text(std::string(13, ' ')), "XX-XXXXXXXX-X");
  else if (name == "numeric @Z 99 zero") { one("N1", Value::integer(0), "@Z 99"); return {"n1"}; }
  else if (name == "numeric @Z 99 seven") { one("N1", Value::integer(7), "@Z 99"); return {"n1"}; }
  else if (name == "numeric no picture") { one("N1", Value::integer(0)); return {"n1"}; }
  else if (name.rfind("date", 0) == 0) { one("D1", Value::date(0)); return {"d1"}; }
  else if (name == "scoreboard Ins toggling" || name == "SET SCOREBOARD OFF") {
    // Both scoreboard scenarios add a second field on C2.
    if (name == "SET SCOREBOARD OFF") ui::setScoreboard(false);
    one("C1", Value::text("abc  "));
    pub("C2", Value::text("xyz  "));
    ui::get(3, 6, ui::memvarRef("c2"));
    return {"c1", "c2"};
  } else if (name == "cursor shape normal before READ") {
    one("C1", Value::text("abc  "));
    // The cursor is in insert shape when READ starts.
    con.setCursor(term::CursorInsert);
  } else {
    // An unknown name fails the test but still falls through to return {"c1"}.
    ADD_FAILURE() << "no setup for " << name;
  }
  return {"c1"};
}

class GetColorsReplay : public uitest::UiTest {};

TEST_F(GetColorsReplay, EveryWaitOfEveryScenario) {
  auto rows = uitest::readTsv("getcolors.tsv");
  ASSERT_FALSE(rows.empty());
  int scenarios = 0;
  for (const auto& sc : uitest::scenarios(rows)) {
    const std::string& name = sc.name;
    const size_t i = sc.begin, j = sc.end;
    SCOPED_TRACE(name);
    SetUp();
    ++scenarios;
    rt().set.confirm = true;
    Console& con = console();
    // Row 0 is filled with '*' in attribute 0x07, so anything READ draws there stands out in the
    // snapshots.
    for (int c = 0; c < 80; ++c) con.dispOutAt(0, c, "*", 0x07);
    con.setCursor(term::CursorNone);
    std::set<std::string> vars = setup(name);
    // Each field row appears as one bracketed group, so the '[' count of the first row gives the
    // number of rows.
    const int fieldRows = static_cast<int>(std::count(rows[i]["field_rows_cols0_39_text"].begin(),
                                                      rows[i]["field_rows_cols0_39_text"].end(), '['));
    // Keys: the one before each wait after the start; READ is then ended with Enter.
    std::vector<int> keys;
    // Row i is the state before READ and row i+1 the first wait, which has no key before it; the
    // last row is after READ. So keys come from rows i+2..j-2.
    for (size_t k = i + 2; k + 1 < j; ++k) {
      auto ks = uitest::parseKeys(rows[k]["key_before"]);
      keys.insert(keys.end(), ks.begin(), ks.end());
    }
    keys.push_back(key::Enter);
    // The snapshot before READ matches row i.
    std::vector<Snapshot> shots{snap(fieldRows)};
    uitest::feedAtWaits(*term, keys, [&] { shots.push_back(snap(fieldRows)); });
    ui::read();
    term->onIdle = nullptr;
    shots.push_back(snap(fieldRows));
    // One snapshot before READ, one per wait, one after; the closing Enter has no wait.
    ASSERT_EQ(shots.size(), j - i) << "waits";
    for (size_t k = i; k < j; ++k) {
      size_t s = k - i;
      SCOPED_TRACE("step " + rows[k]["step"]);
      auto& row = rows[k];
      EXPECT_EQ(shots[s].readvar, row["readvar"]);
      EXPECT_EQ(shots[s].cursor, row["cursor row,col shape"]);
      EXPECT_EQ(shots[s].row0text, row["row0_cols56_79_text"]);
      EXPECT_EQ(shots[s].row0attrs, row["row0_attrs"]);
      EXPECT_EQ(shots[s].fieldText, row["field_rows_cols0_39_text"]);
      EXPECT_EQ(shots[s].fieldAttrs, row["field_rows_attrs"]);
    }
    // The variables the fields edit, after READ.
    std::string expected = rows[j - 1]["values"];
    // Matches name=value tokens whose value is either a quoted string or a run of non-space
    // characters.
    std::regex tok("([a-z0-9]+)=(\"[^\"]*\"|\\S+)");
    for (auto it = std::sregex_iterator(expected.begin(), expected.end(), tok); it != std::sregex_iterator(); ++it) {
      std::string v = (*it)[1];
      // Only the variables this scenario's fields edit are checked.
      if (!vars.count(v)) continue;
      std::string want = (*it)[2];
      // The file writes the empty date as a bare "0d", while formatValue's text carries eight
      // trailing spaces.
      if (want == "0d") want = "0d        ";
      EXPECT_EQ(formatValue(*memvars().find(v)), want) << v;
    }
  }
  // Every scenario of the file must run: exactly 21.
  EXPECT_EQ(scenarios, 21);
}

}  // namespace
