// Replays dbedit.tsv: the user function feeds the next key itself whenever it is called with
// an empty keyboard buffer, so every key is type-ahead by the time DBEDIT reads it; the
// modes, LASTKEY() and record of every call, the result and the screen afterwards.
#include <regex>

#include "mem_rows.h"
#include "ui_test_support.h"
#include "xbase/ui/dbedit.h"

using namespace xb;

namespace {

using uitest::escapeBytes;

class DbeditModes : public uitest::UiTest {};


TEST_F(DbeditModes, EveryScenario) {
  int carry = 0;
  for (auto& row : uitest::readTsv("dbedit.tsv")) {
    const std::string name = row["scenario"];
    SCOPED_TRACE(name);
    SetUp();
    Console& con = console();
    // The scenarios ran one after another in one program that drained the keyboard between
    // them: LASTKEY() is the last key of the previous one (DBEDIT does not reset it).
    con.keys().setLastKey(carry);
    int guards = 0;
    con.cls();
    uitest::MemRows t;
    t.names = {"CODE", "NUM"};
    t.blanks = {Value::text("    "), Value::number(0, 3, 0)};
    if (name.find("empty") == std::string::npos)
      for (int i = 1; i <= 6; ++i)
        t.recs.push_back({{Value::text("R" + std::to_string(i) + "  "), Value::number(i * 10, 3, 0)}});
    t.goTop();
    std::vector<ui::BrowseColumn> cols = {{"CODE", [&t] { return t.get("CODE"); }},
                                          {"NUM", [&t] { return t.get("NUM"); }}};
    std::vector<int> keys;
    std::istringstream ks(row["keys"]);
    for (int k; ks >> k;) keys.push_back(k);
    std::string calls;
    con.keys().setKey(key::F5, [&](const std::string& p, int l, const std::string& v) {
      calls += " F5(" + p + "," + std::to_string(l) + "," + v + ")";
    });
    const std::string rule = row["user_function_returns"];
    size_t next = 0;
    auto udf = [&](int mode, int) {
      int lk = con.lastKey();
      calls += (calls.empty() ? "" : " ") + std::to_string(mode) + ":" + std::to_string(lk) + ":" +
               std::to_string(t.recno());
      if (con.keys().pending() == 0) {
        if (next < keys.size()) {
          con.keyPut(keys[next++]);
        } else {
          con.keyPut(key::Esc);  // after the script: a guard Esc
          ++guards;
        }
      }
      if (lk == key::Esc && mode != 0) return 0;
      if (rule.rfind("0 on Enter", 0) == 0 && mode == 4 && lk == key::Enter) return 0;
      if (rule.rfind("2 on Enter", 0) == 0 && mode == 4 && lk == key::Enter) return 2;
      return 1;
    };
    bool r;
    if (rule == "(none)") {
      for (int k : keys) con.keyPut(k);
      r = ui::dbedit(1, 1, 5, 30, t, cols, {}, {"D", 63});
    } else {
      r = ui::dbedit(1, 1, 5, 30, t, cols, udf, {"D", 63});
    }
    EXPECT_EQ(r ? ".T." : ".F.", row["dbedit_result"]);
    EXPECT_EQ(calls, row["calls (mode:lastkey:recno)"]);
    EXPECT_EQ(std::to_string(t.recno()), row["final_recno"]);
    EXPECT_EQ(std::to_string(guards + term->guardEscs), row["guard_escs_used"]);
    while (con.keys().pending() > 0) con.keys().inkey();
    carry = con.lastKey();
    std::string screen;
    for (int r2 = 1; r2 <= 5; ++r2) screen += "[" + escapeBytes(uitest::rowText(r2)) + "]";
    EXPECT_EQ(screen, row["screen_rows_1_to_5"]);
  }
}

}  // namespace
