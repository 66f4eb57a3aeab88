// Replays dbedit-steps.tsv: the pick-list browse over a 12-record table (or an empty one),
// key by key, comparing the user-function calls, hot-key calls, record, cursor, the
// interior of the frame and the highlighted cells at every wait.
#include <cstdio>
#include <regex>

#include "mem_rows.h"
#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/ui/dbedit.h"

using namespace xb;
using uitest::MemRows;

namespace {

using uitest::escapeBytes;

// Record i takes kNames[i-1] as its NAME, padded to 10 characters, so record 3 reads "CHARLIE   ".
const char* kNames[] = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT",
                        "GOLF", "HOTEL", "INDIA", "JULIET", "KILO", "LIMA"};
// Record i takes kAmt[i-1]. The "filter" scenario keeps amounts of 5 or more: records 2, 4, 5, 7,
// 8, 9, 10 and 12.
const double kAmt[] = {1.50, 22.25, 3.00, 140.00, 5.75, 0.00, 70.10, 8.00, 9.99, 100.00, 0.50, 12.00};

// resize both cuts and pads, so the result is always exactly n characters.
std::string pad(std::string s, size_t n) { s.resize(n, ' '); return s; }

// Builds the twelve records with six fields each; blanks holds one empty value per field, in the
// same order as names.
void fillDbe(MemRows& t) {
  t.names = {"CODE", "NAME", "AMT", "FECHA", "FLAG", "NOTE"};
  t.blanks = {Value::text(pad("", 4)), Value::text(pad("", 10)), Value::number(0, 7, 2), Value::date(0),
              Value::logical(false), Value::text(pad("", 18))};
  // Record i is dated d0+i-1, so record 1 falls on 2024-03-02 and record 12 on 2024-03-13.
  int32_t d0 = julianFromYmd(2024, 3, 2);
  for (int i = 1; i <= 12; ++i) {
    char code[8];
    // Codes run "A01".."A12" and are padded to 4 characters.
    std::snprintf(code, sizeof code, "A%02d", i);
    // The note has i%5+1 copies of the i-th letter: i=3 gives "note cccc", i=5 gives "note e".
    std::string note = "note " + std::string(i % 5 + 1, static_cast<char>('a' + i - 1));
    // FLAG is true only for records 3, 6, 9 and 12.
    t.recs.push_back({{Value::text(pad(code, 4)), Value::text(pad(kNames[i - 1], 10)),
                       Value::number(kAmt[i - 1], 7, 2), Value::date(d0 + i - 1),
                       Value::logical(i % 3 == 0), Value::text(pad(note, 18))}});
  }
}

// The heading falls back to the field name when head is empty. The block holds t by reference and
// reads the field from whichever record is current, so t must outlive the browse.
ui::BrowseColumn col(MemRows& t, const std::string& f, std::string head = "") {
  return {head.empty() ? f : head, [&t, f] { return t.get(f); }};
}

// Text gathered since the previous wait; shot copies it and then clears it.
struct Capture {
  std::string udfCalls, hotCalls;
};

// Enhanced-colour runs of the interior ("r7:c17-20"), and cells in any third colour.
std::string highlightCells(int t, int l, int b, int r, term::Attr std, term::Attr enh) {
  const auto& sc = console().screen();
  std::string out, odd;
  for (int row = t; row <= b; ++row) {
    int start = -1;
    // The loop runs one column past r so that a run touching the right edge is closed there. For
    // example, cells 17..20 enhanced on row 7 with r=20 emit "r7:c17-20" at c=21.
    for (int c = l; c <= r + 1; ++c) {
      bool on = c <= r && sc.at(row, c).attr == enh;
      if (on && start < 0) start = c;
      if (!on && start >= 0) {
        out += (out.empty() ? "" : " ") + ("r" + std::to_string(row) + ":c" + std::to_string(start) + "-" +
                                            std::to_string(c - 1));
        start = -1;
      }
      // Only the first cell in a third colour is reported, with its attribute and row.
      if (c <= r && sc.at(row, c).attr != enh && sc.at(row, c).attr != std && odd.empty()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, " unexpected attr %02X row %d", sc.at(row, c).attr, row);
        odd = buf;
      }
    }
  }
  // "none" stands for no enhanced cell; the odd-colour note already begins with a space.
  return (out.empty() ? "none" : out) + odd;
}

// Each interior row is cut to columns l..r and bracketed, in the same form as the interior_rows
// column.
std::string interior(int t, int l, int b, int r) {
  std::string s;
  for (int row = t; row <= b; ++row) s += "[" + console().screen().rowText(row, l, r) + "]";
  return s;
}


class DbeditReplay : public uitest::UiTest {};

TEST_F(DbeditReplay, EveryWaitOfEveryScenario) {
  auto rows = uitest::readTsv("dbedit-steps.tsv");
  auto screens = uitest::readTsv("dbedit-screens.tsv");
  ASSERT_FALSE(rows.empty());
  int scenarios = 0;
  size_t screenRows = 0;
  for (const auto& sc : uitest::scenarios(rows)) {
    const std::string& name = sc.name;
    const size_t i = sc.begin, j = sc.end;
    SCOPED_TRACE(name);
    // Resets the fixture for each scenario; GoogleTest already ran SetUp once before the body.
    SetUp();
    ++scenarios;
    Console& con = console();
    con.cls();
    // "mono" gets W+,N/W; every scenario except "default" gets BG+/G,B/W.
    if (name == "mono") con.setColor("W+,N/W");
    else if (name != "default") con.setColor("BG+/G,B/W");
    con.setCursor(term::CursorNormal);

    MemRows t;
    // Every name starting with "empty", plus "stale-lastkey-empty", browses a table of two fields
    // and no records.
    const bool empty = name.rfind("empty", 0) == 0 || name == "stale-lastkey-empty";
    std::vector<ui::BrowseColumn> cols;
    if (empty) {
      t.names = {"CODE", "NUM"};
      t.blanks = {Value::text("    "), Value::number(0, 3, 0)};
      cols = {col(t, "CODE"), col(t, "NUM")};
    } else {
      fillDbe(t);
      if (name == "wide") {
        // The last column's heading is only a label; its block returns NAME as stored.
        cols = {col(t, "CODE"), col(t, "NAME"), col(t, "AMT"), col(t, "FECHA"), col(t, "FLAG"), col(t, "NOTE"),
                {"upper(NAME)", [&t] { return t.get("NAME"); }}};
      } else if (name == "types") {
        cols = {col(t, "CODE"), col(t, "AMT"), col(t, "FECHA"), col(t, "FLAG"),
                {"upper(NAME)", [&t] { return t.get("NAME"); }},
                {"AMT*2", [&t] { return Value::number(t.get("AMT").num * 2, 13, 2); }}};
      } else if (name == "heads") {
        cols = {col(t, "CODE", "Codigo"), col(t, "NAME", "Nombre"), col(t, "AMT", "Importe total"), col(t, "FLAG", "Activo")};
      } else if (name == "heads-2lines") {
        cols = {col(t, "CODE", "Cod;igo"), col(t, "NAME"), col(t, "AMT")};
      } else {
        cols = {col(t, "CODE"), col(t, "NAME"), col(t, "AMT")};
      }
    }
    // fields[2] is AMT, so records with 0.00, 1.50, 3.00 and 0.50 are hidden.
    if (name == "filter") t.filter = [](const uitest::MemRecord& r) { return r.fields[2].num >= 5; };
    t.goTop();
    if (name == "start-rec7") t.goTo(7);
    if (name == "start-rec11") t.goTo(11);
    // 13 is one past the last of the 12 records.
    if (name == "start-eof") t.goTo(13);
    // The browse starts with 27 already as the last key; finalKey is not queued for this scenario.
    if (name == "stale-lastkey-empty") con.keys().setLastKey(27);
    if (name == "mouse-all-events" || name == "mouse-typeahead") rt().set.eventmask = key::MaskAll;

    // Frame and browse rectangle: the standard one, wider for the column types.
    int ft = 4, fl = 10, fb = 12, fr = 50;
    // The "types" columns need the frame to span columns 2..77.
    if (name == "types") { fl = 2; fr = 77; }
    // The frame spans rows 4..12 and columns 10..50; the browse and every capture use the inside,
    // rows 5..11 and columns 11..49.
    con.dispBox(ft, fl, fb, fr, term::B_DOUBLE);

    Capture cap;
    const bool seeks = name.rfind("udf-moves", 0) == 0;
    // Logs each call as "mode:lastkey:recno:column". The order of checks matters: "empty-ends"
    // answers 0 on mode 3 before the Esc rule; Esc in any mode but 0 answers 0; every other mode
    // but 4 answers 1; the per-scenario answers below apply only to mode 4.
    ui::DbeditUserFunction udf = [&](int mode, int column) {
      int lk = con.lastKey();
      cap.udfCalls += (cap.udfCalls.empty() ? "" : " ") + std::to_string(mode) + ":" + std::to_string(lk) + ":" +
                      std::to_string(t.recno()) + ":" + std::to_string(column);
      if (name == "empty-ends" && mode == 3) return 0;
      if (lk == key::Esc && mode != 0) return 0;
      if (mode != 4) return 1;
      if (name == "return0-enter" && lk == key::Enter) return 0;
      if (name == "return2" && lk == 'r') return 2;
      if (name == "null-key" && lk == 'n') {
        // Stuffs a single NUL byte into the keyboard, then answers 2.
        con.keyboard(std::string(1, '\0'));
        return 2;
      }
      if (name == "filter" && lk == 's') {
        // Record 3 (3.00) is one the filter hides.
        t.goTo(3);
        return 1;
      }
      if (seeks) {
        if (lk == 't') { t.goTop(); return 2; }
        if (lk == 'l') { t.goBottom(); return 1; }
        if (lk == '2') return 2;
        if (lk == '0') return 0;
        if (lk >= 'a' && lk <= 'z') {
          // Seeks the first record whose NAME starts with the upper-case key (lk-32): 'd' finds
          // record 4, DELTA. With no match, cur stays at n()+1.
          t.cur = t.n() + 1;  // a failed seek leaves the end of file
          for (long r = 1; r <= t.n(); ++r)
            if (t.recs[r - 1].fields[1].str[0] == static_cast<char>(lk - 32)) { t.cur = r; break; }
          return 1;
        }
      }
      return 1;
    };
    // F5 and F6 log their arguments as K("p",l,"v"), and F6 also moves to record 9. F7 writes
    // "XXXX" in W+/R inside the browse, leaving a third colour that the final row's check trims
    // off.
    if (name == "setkey") {
      auto log = [&cap](const char* k, const std::string& p, int l, const std::string& v) {
        cap.hotCalls += std::string(k) + "(\"" + p + "\"," + std::to_string(l) + ",\"" + v + "\")";
      };
      con.keys().setKey(key::F5, [log](const std::string& p, int l, const std::string& v) { log("F5", p, l, v); });
      con.keys().setKey(key::F6, [log, &cap, &t](const std::string& p, int l, const std::string& v) {
        log("F6", p, l, v);
        cap.hotCalls += " goto 9";
        t.goTo(9);
      });
      con.keys().setKey(key::F7, [&](const std::string&, int, const std::string&) {
        cap.hotCalls += "F7 writes";
        con.dispOutAt(8, 20, "XXXX", term::colorToAttr("W+/R"));
      });
    }

    // Keys: each wait row names the key handled before it; the returned row's LASTKEY() is
    // the key that ended the browse.
    static const std::map<std::string, int> mouse = {
        {"MouseMove", key::MouseMove}, {"RightClick", key::RButtonDown},
        {"WheelFwd", key::WheelForward}, {"WheelBack", key::WheelBackward}};
    std::vector<int> keys;
    // Rows i..j-2 give the keys; the last row is the state after the return. "start" rows add
    // nothing, mouse names map to event codes, and any other text may parse to several keys.
    for (size_t k = i; k + 1 < j; ++k) {
      const std::string& kb = rows[k]["key_before"];
      if (kb == "start") continue;
      auto m = mouse.find(kb);
      if (m != mouse.end()) { keys.push_back(m->second); continue; }
      auto ks = uitest::parseKeys(kb);
      keys.insert(keys.end(), ks.begin(), ks.end());
    }
    std::smatch lm;
    const std::string last = rows[j - 1]["key_before"];
    // The last row must name the final key as "LASTKEY() n"; n may be negative.
    ASSERT_TRUE(std::regex_search(last, lm, std::regex("LASTKEY\\(\\) (-?[0-9]+)")));
    int finalKey = std::stoi(lm[1]);
    // Type-ahead scenarios replace the parsed list outright.
    if (name == "typeahead") keys = {key::Down, key::Down, 'a', key::F5, key::CtrlPgUp};
    if (name == "mouse-typeahead") keys = {key::Down, key::Down, key::MouseMove, key::RButtonDown};
    // The key that ends the browse is queued last, unless it is 0 or the scenario is
    // "stale-lastkey-empty".
    if (finalKey != 0 && name != "stale-lastkey-empty") keys.push_back(finalKey);
    const bool typeahead = name == "typeahead" || name == "mouse-typeahead";
    // All keys are queued before the browse starts and the list is emptied, so none is handed over
    // at a wait; F5 is rebound to log only "F5".
    if (typeahead) {
      con.keys().setKey(key::F5, [&](const std::string&, int, const std::string&) { cap.hotCalls += "F5"; });
      for (int k : keys) con.keyPut(k);
      keys.clear();
    }

    // Read after the colours are set, so they match what the browse draws.
    const term::Attr sa = con.attr(term::Standard), ea = con.attr(term::Enhanced);
    struct Wait { std::string udf, hot, recno, cursor, rows, hl; uitest::ScreenShot frame; };
    std::vector<Wait> waits;
    // Each wait records the calls made since the previous one and then clears cap.
    auto shot = [&] {
      waits.push_back({cap.udfCalls, cap.hotCalls, std::to_string(t.recno()), std::to_string(con.cursor()),
                       escapeBytes(interior(ft + 1, fl + 1, fb - 1, fr - 1)),
                       highlightCells(ft + 1, fl + 1, fb - 1, fr - 1, sa, ea),
                       uitest::captureScreen(fl, fr)});  // the frame with the browse inside
      cap = {};
    };
    // Runs shot at each wait while the keys are handed over; term->onIdle is cleared after the
    // browse so a later scenario does not reuse it.
    uitest::feedAtWaits(*term, keys, shot);
    ui::DbeditOptions opt{"RUNSCEN", 171};
    // "no-udf" scenarios pass no user function.
    bool r = name.rfind("no-udf", 0) == 0 ? ui::dbedit(ft + 1, fl + 1, fb - 1, fr - 1, t, cols, {}, opt)
                                          : ui::dbedit(ft + 1, fl + 1, fb - 1, fr - 1, t, cols, udf, opt);
    term->onIdle = nullptr;
    EXPECT_TRUE(r);
    // One more shot after the return, so the waits plus this one must equal the j-i rows.
    shot();
    EXPECT_EQ(term->guardEscs, 0);
    ASSERT_EQ(waits.size(), j - i);
    for (size_t k = i; k < j; ++k) {
      SCOPED_TRACE("step " + rows[k]["step"] + " " + rows[k]["key_before"]);
      const Wait& w = waits[k - i];
      EXPECT_EQ(w.udf, rows[k]["udf_calls (mode:lastkey:recno:colpos)"]);
      EXPECT_EQ(w.hot, rows[k]["hotkey_calls"]);
      EXPECT_EQ(w.recno, rows[k]["recno"]);
      EXPECT_EQ(w.cursor, rows[k]["cursor"]);
      EXPECT_EQ(w.rows, rows[k]["interior_rows"]);
      // The row after the browse returned reports only the highlight (none), not the
      // hot key's leftover colours.
      std::string hl = w.hl;
      // On the last row, anything from " unexpected" onward is dropped; when the marker is absent,
      // find gives npos and the whole string is kept.
      if (k + 1 == j) hl = hl.substr(0, hl.find(" unexpected"));
      EXPECT_EQ(hl, rows[k]["highlight_cells"]);
      // Selects the matching rows of dbedit-screens.tsv for this wait.
      const std::string state = k + 1 == j ? "after DBEDIT returned"
                                           : "step " + rows[k]["step"] + " (" + rows[k]["key_before"] + ")";
      // Counts the compared screen rows, so the final check proves that none of the file's rows
      // went unread.
      screenRows += uitest::expectScreenRows(screens, name, "state", state, w.frame);
    }
    EXPECT_EQ(std::to_string(con.lastKey()), std::to_string(finalKey));
  }
  EXPECT_GT(scenarios, 30);
  EXPECT_EQ(screenRows, screens.size()) << "every captured screen row was compared";
}

}  // namespace
